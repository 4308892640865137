# Installs the build into a fresh prefix and checks that every file is in its place.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DLIBDIR=lib -DWITH_QT=ON|OFF -DDOCS=... -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected bin/orvane-batch share/orvane/orvane.hlp share/icons/hicolor/scalable/apps/orvane.svg
             share/doc/orvane/copyright)
# The library: its public headers, both libraries, the CMake package and the pkg-config file.
list(APPEND expected include/orvane/mie/mie.h include/orvane/mie/distribution.h
     ${LIBDIR}/liborvane-mie.a ${LIBDIR}/liborvane-mie.so ${LIBDIR}/cmake/orvane/orvaneConfig.cmake
     ${LIBDIR}/cmake/orvane/orvaneConfigVersion.cmake ${LIBDIR}/pkgconfig/orvane-mie.pc)
if(UNIX)
    list(APPEND expected share/man/man1/orvane-batch.1)
endif()
if(WITH_QT)
    list(APPEND expected bin/orvane8a bin/orvane7p share/applications/orvane8a.desktop
         share/applications/orvane7p.desktop share/metainfo/org.orvane.orvane.metainfo.xml)
    list(APPEND expected bin/orvane-plot share/applications/orvane-plot.desktop
         share/icons/hicolor/scalable/apps/orvane-plot.svg)
    if(UNIX)
        list(APPEND expected share/man/man1/orvane8a.1 share/man/man1/orvane7p.1
             share/man/man1/orvane-plot.1)
    endif()
endif()
foreach(path ${expected})
    if(NOT EXISTS ${PREFIX}/${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
# The help file is no longer put beside the programs.
if(EXISTS ${PREFIX}/bin/orvane.hlp)
    message(FATAL_ERROR "the help file was installed into bin/")
endif()

# The installed help file is the one of the sources, whole.
file(READ ${PREFIX}/share/orvane/orvane.hlp installed HEX)
file(READ ${DOCS}/orvane.hlp source HEX)
if(NOT installed STREQUAL source)
    message(FATAL_ERROR "the installed help file differs from docs/orvane.hlp")
endif()

# The installed command-line program runs.
execute_process(COMMAND ${PREFIX}/bin/orvane-batch session --help RESULT_VARIABLE result
                OUTPUT_VARIABLE help)
if(NOT result EQUAL 0 OR NOT help MATCHES "orvane-batch session")
    message(FATAL_ERROR "the installed orvane-batch does not run: ${result}")
endif()
file(REMOVE_RECURSE ${PREFIX})
