# Installation, after every program target is defined: the programs, the help file in
# share/orvane/ (a program looks for "orvane.hlp" in its own directory, then in
# ../share/orvane/ beside it), a desktop entry for each desktop program, the icon, the
# AppStream metainfo and the manual pages. orvane-batch installs itself from app/.
#   cmake --install build --prefix /usr/local
set(ORVANE_DOCS ${PROJECT_SOURCE_DIR}/docs)
# The component's AppStream identifier, in reverse-DNS form.
set(ORVANE_APPSTREAM_ID org.orvane.orvane)

foreach(program orvane8a orvane7p orvane-plot)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
        install(FILES ${ORVANE_DOCS}/${program}.desktop
                DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    endif()
endforeach()
install(FILES ${ORVANE_DOCS}/orvane.hlp DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane)
install(FILES ${ORVANE_DOCS}/orvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(TARGET orvane-plot)
    install(FILES ${ORVANE_DOCS}/orvane-plot.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
if(TARGET orvane8a)
    set(ORVANE_METAINFO ${CMAKE_BINARY_DIR}/${ORVANE_APPSTREAM_ID}.metainfo.xml)
    configure_file(${ORVANE_DOCS}/orvane.metainfo.xml.in ${ORVANE_METAINFO} @ONLY)
    install(FILES ${ORVANE_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The programs in the build tree find their help file as well.
configure_file(${ORVANE_DOCS}/orvane.hlp ${CMAKE_BINARY_DIR}/app/orvane.hlp COPYONLY)

# Manual pages, made from the programs' --help texts once they are built (cmake/HelpToMan.cmake),
# so a new command or option shows in them by itself.
set(ORVANE_MAN_DIR ${CMAKE_BINARY_DIR}/man/man1)
set(ORVANE_MAN_PAGES "")
# orvane_man_page(program "summary for the NAME line" [COMMANDS])
function(orvane_man_page program summary)
    if(NOT TARGET ${program})
        return()
    endif()
    set(see_also orvane8a orvane7p orvane-batch orvane-plot)
    list(REMOVE_ITEM see_also ${program})
    set(commands OFF)
    if("COMMANDS" IN_LIST ARGN)
        set(commands ON)
    endif()
    set(page ${ORVANE_MAN_DIR}/${program}.1)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVANE_MAN_DIR}
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
                "-DSUMMARY=${summary}" -DVERSION=${PROJECT_VERSION} "-DSEE_ALSO=${see_also}"
                -DCOMMANDS=${commands} -DOUTPUT=${page}
                -P ${PROJECT_SOURCE_DIR}/cmake/HelpToMan.cmake
        DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/HelpToMan.cmake
        COMMENT "Manual page ${program}(1)" VERBATIM)
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    set(ORVANE_MAN_PAGES ${ORVANE_MAN_PAGES} ${page} PARENT_SCOPE)
endfunction()
if(UNIX AND NOT CMAKE_CROSSCOMPILING)
    orvane_man_page(orvane8a "tabulate, graph and print the scattering of light by spheres")
    orvane_man_page(orvane7p "the earlier build of orvane8a, kept for comparison")
    orvane_man_page(orvane-batch "Mie scattering of spheres and scripted sessions from the command line"
                    COMMANDS)
    orvane_man_page(orvane-plot "plot the scattering of light by spheres in a window, or into a file")
    add_custom_target(orvane_man_pages ALL DEPENDS ${ORVANE_MAN_PAGES})
endif()
