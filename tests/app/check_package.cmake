# Makes the Debian package with cpack, as a user would, and checks it without installing it:
# every file in its place under /usr, nothing elsewhere, nothing writable by others, the
# version of the project, and dependencies on the packages of the libraries the programs link.
#   cmake -DBUILD_DIR=... -DWORK=... -DVERSION=0.21 -P check_package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/find_tools.cmake)
find_tools(dpkg-dev dpkg-deb dpkg-shlibdeps)

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake -G DEB
                        -B ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB packages ${WORK}/orvane_*.deb)
list(LENGTH packages count)
if(NOT status EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack -G DEB (${status}) made ${count} packages:\n${out}${err}")
endif()

execute_process(COMMAND ${DPKG_DEB} -f ${packages} Package Version Depends Section
                OUTPUT_VARIABLE fields RESULT_VARIABLE status)
execute_process(COMMAND ${DPKG_DEB} -c ${packages} OUTPUT_VARIABLE contents)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot read ${packages}")
endif()
string(REPLACE "." "\\." version "${VERSION}")
if(NOT fields MATCHES "Package: orvane\n" OR NOT fields MATCHES "Version: ${version}\n"
   OR NOT fields MATCHES "Section: science\n")
    message(FATAL_ERROR "the package's fields are wrong:\n${fields}")
endif()
foreach(dependency libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libcups2
                   libstdc\\+\\+6 libc6 fonts-dejavu-core)
    if(NOT fields MATCHES "Depends:[^\n]*[ ,]${dependency}[ ,(\n]")
        message(FATAL_ERROR "the package does not depend on ${dependency}:\n${fields}")
    endif()
endforeach()

# Exactly these files: the programs, their help, entries, metainfo and pages (the Python
# module, a component of its own, stays out).
set(expected usr/bin/orvane-batch usr/bin/orvane7p usr/bin/orvane8a
             usr/share/applications/orvane7p.desktop usr/share/applications/orvane8a.desktop
             usr/share/icons/hicolor/scalable/apps/orvane.svg
             usr/share/man/man1/orvane-batch.1 usr/share/man/man1/orvane7p.1
             usr/share/man/man1/orvane8a.1 usr/share/metainfo/org.orvane.orvane.metainfo.xml
             usr/share/orvane/orvane.hlp)
string(REGEX REPLACE "\n$" "" lines "${contents}")
string(REPLACE "\n" ";" lines "${lines}")
set(files "")
foreach(line ${lines})
    if(NOT line MATCHES "^[-d]rw[-x]r-[-x]r-[-x] root/root ")
        message(FATAL_ERROR "the package holds a file of the wrong owner or mode: ${line}")
    endif()
    if(line MATCHES "^-.* \\./([^ ]+)$")
        list(APPEND files ${CMAKE_MATCH_1})
    elseif(NOT line MATCHES " \\./(usr/[^ ]*)?$")
        message(FATAL_ERROR "the package holds something outside /usr: ${line}")
    endif()
endforeach()
list(SORT files)
list(SORT expected)
if(NOT files STREQUAL expected)
    string(REPLACE ";" "\n  " files "${files}")
    message(FATAL_ERROR "the package holds other files than it should:\n  ${files}")
endif()
file(REMOVE_RECURSE ${WORK})
