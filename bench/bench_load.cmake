# The load session runs the whole program on the Qt backend; without it it is not built.
if(TARGET orvane_qt)
    target_link_libraries(bench_load PRIVATE orvane_mainwindow orvane_qt)
else()
    set_target_properties(bench_load PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
