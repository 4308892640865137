# The window benchmarks paint with the Qt backend; without it they are not built.
if(TARGET orvane_qt)
    target_link_libraries(bench_mainwindow PRIVATE orvane_mainwindow orvane_qt orvane_scripted)
else()
    set_target_properties(bench_mainwindow PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
