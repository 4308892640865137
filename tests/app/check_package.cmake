# Makes the Debian packages with cpack, as a user would, and checks them without installing
# them: the programs', the library's and its development files'; in each every file in its
# place under /usr, nothing elsewhere, nothing writable by others, the version of the project,
# its copyright file, and dependencies on the packages of the libraries it links.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK=... -DVERSION=0.21 -P check_package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/find_tools.cmake)
find_tools(dpkg-dev dpkg-deb dpkg-shlibdeps)

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake -G DEB
                        -B ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "." "\\." version "${VERSION}")
string(REGEX MATCH "^[0-9]+\\.[0-9]+" soversion "${VERSION}")
set(library liborvane-mie${soversion})
file(GLOB packages RELATIVE ${WORK} ${WORK}/*.deb)
list(SORT packages)
set(expected_packages liborvane-mie-dev_${VERSION}_ ${library}_${VERSION}_ orvane_${VERSION}_)
list(TRANSFORM packages REPLACE "[^_]+\\.deb$" "")
if(NOT status EQUAL 0 OR NOT packages STREQUAL expected_packages)
    message(FATAL_ERROR "cpack -G DEB (${status}) made other packages than the three "
                        "(${packages}):\n${out}${err}")
endif()

# check_package(NAME name SECTION section DEPENDS regex... FILES path...): the package's
# fields, its dependencies, that every entry is root's and writable by root alone, that
# nothing lies outside /usr, and exactly these files (and links) besides its copyright file.
function(check_package)
    cmake_parse_arguments(P "" "NAME;SECTION" "DEPENDS;FILES" ${ARGN})
    file(GLOB deb ${WORK}/${P_NAME}_*.deb)
    execute_process(COMMAND ${DPKG_DEB} -f ${deb} Package Version Depends Section
                    OUTPUT_VARIABLE fields RESULT_VARIABLE status)
    execute_process(COMMAND ${DPKG_DEB} -c ${deb} OUTPUT_VARIABLE contents)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-deb cannot read ${deb}")
    endif()
    if(NOT fields MATCHES "Package: ${P_NAME}\n" OR NOT fields MATCHES "Version: ${version}\n"
       OR NOT fields MATCHES "Section: ${P_SECTION}\n")
        message(FATAL_ERROR "the fields of ${P_NAME} are wrong:\n${fields}")
    endif()
    foreach(dependency IN LISTS P_DEPENDS)
        if(NOT fields MATCHES "Depends:[^\n]*[ ,]${dependency}[ ,(\n]")
            message(FATAL_ERROR "${P_NAME} does not depend on ${dependency}:\n${fields}")
        endif()
    endforeach()

    # The copyright file in Debian's machine-readable format, under the GPL 3 or later.
    set(copyright usr/share/doc/${P_NAME}/copyright)
    execute_process(COMMAND ${DPKG_DEB} --fsys-tarfile ${deb}
                    COMMAND tar -xO ./${copyright} OUTPUT_VARIABLE text RESULT_VARIABLE status)
    if(NOT status EQUAL 0
       OR NOT text MATCHES "^Format: https://www\\.debian\\.org/doc/packaging-manuals/copyright-format/1\\.0/\n"
       OR NOT text MATCHES "\nFiles: \\*\nCopyright: [^\n]+\nLicense: GPL-3\\+\n"
       OR NOT text MATCHES "/usr/share/common-licenses/GPL-3")
        message(FATAL_ERROR "${P_NAME} has no sound copyright file:\n${text}")
    endif()

    set(expected ${P_FILES} ${copyright})
    string(REGEX REPLACE "\n$" "" lines "${contents}")
    string(REPLACE "\n" ";" lines "${lines}")
    set(files "")
    foreach(line ${lines})
        if(NOT line MATCHES "^([-d]rw[-x]r-[-x]r-[-x]|lrwxrwxrwx) root/root ")
            message(FATAL_ERROR "${P_NAME} holds a file of the wrong owner or mode: ${line}")
        endif()
        if(line MATCHES "^[-l].* \\./([^ ]+)( -> [^ ]+)?$")
            list(APPEND files ${CMAKE_MATCH_1})
        elseif(NOT line MATCHES " \\./(usr/[^ ]*)?$")
            message(FATAL_ERROR "${P_NAME} holds something outside /usr: ${line}")
        endif()
    endforeach()
    list(SORT files)
    list(SORT expected)
    if(NOT files STREQUAL expected)
        string(REPLACE ";" "\n  " files "${files}")
        message(FATAL_ERROR "${P_NAME} holds other files than it should:\n  ${files}")
    endif()
endfunction()

# The programs, their help, entries, metainfo and pages (the Python module, a component of its
# own, stays out). They link the library statically and do not need its package.
check_package(NAME orvane SECTION science
    DEPENDS libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6charts6 libcups2
            "libstdc\\+\\+6" libc6 fonts-dejavu-core
    FILES usr/bin/orvane-batch usr/bin/orvane7p usr/bin/orvane8a usr/bin/orvane-plot
          usr/share/applications/orvane7p.desktop usr/share/applications/orvane8a.desktop
          usr/share/applications/orvane-plot.desktop
          usr/share/icons/hicolor/scalable/apps/orvane.svg
          usr/share/icons/hicolor/scalable/apps/orvane-plot.svg
          usr/share/man/man1/orvane-batch.1 usr/share/man/man1/orvane-plot.1
          usr/share/man/man1/orvane7p.1
          usr/share/man/man1/orvane8a.1 usr/share/metainfo/org.orvane.orvane.metainfo.xml
          usr/share/orvane/orvane.hlp)
# The shared library under its SONAME, and nothing of the development files.
check_package(NAME ${library} SECTION libs DEPENDS "libstdc\\+\\+6" libc6
    FILES usr/lib/liborvane-mie.so.${soversion})
file(GLOB headers RELATIVE ${SOURCE_DIR}/mie/include ${SOURCE_DIR}/mie/include/orvane/mie/*.h)
list(TRANSFORM headers PREPEND usr/include/)
check_package(NAME liborvane-mie-dev SECTION libdevel DEPENDS "${library} \\(= ${version}\\)"
    FILES ${headers} usr/lib/liborvane-mie.a usr/lib/liborvane-mie.so
          usr/lib/cmake/orvane/orvaneConfig.cmake usr/lib/cmake/orvane/orvaneConfigVersion.cmake
          usr/lib/cmake/orvane/orvaneTargets.cmake
          usr/lib/cmake/orvane/orvaneTargets-release.cmake usr/lib/pkgconfig/orvane-mie.pc)
file(REMOVE_RECURSE ${WORK})
