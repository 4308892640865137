# Installation, after every program target is defined: the desktop programs, the help file
# beside them (a program looks for "orvane.hlp" in its own directory), a desktop entry for each
# program and the icon. orvane-batch installs itself from app/.
#   cmake --install build --prefix /usr/local
set(ORVANE_DOCS ${PROJECT_SOURCE_DIR}/docs)

foreach(program orvane8a orvane7p)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
        install(FILES ${ORVANE_DOCS}/${program}.desktop
                DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    endif()
endforeach()
install(FILES ${ORVANE_DOCS}/orvane.hlp DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ORVANE_DOCS}/orvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The programs in the build tree find their help file as well.
configure_file(${ORVANE_DOCS}/orvane.hlp ${CMAKE_BINARY_DIR}/app/orvane.hlp COPYONLY)
