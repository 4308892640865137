# The desktop entries pass desktop-file-validate without even a hint, and the AppStream
# metainfo passes appstreamcli validate, offline, pedantic notes included.
#   cmake -DENTRIES="a.desktop;b.desktop" -DMETAINFO=... -P check_desktop_files.cmake
include(${CMAKE_CURRENT_LIST_DIR}/find_tools.cmake)
find_tools(desktop-file-utils desktop-file-validate)
find_tools(appstream appstreamcli)
foreach(entry ${ENTRIES})
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${entry} RESULT_VARIABLE status
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
        message(FATAL_ERROR "desktop-file-validate ${entry} (${status}):\n${out}${err}")
    endif()
endforeach()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --pedantic ${METAINFO}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR "${out}${err}" MATCHES "(^|\n)[EWIP]: ")
    message(FATAL_ERROR "appstreamcli validate ${METAINFO} (${status}):\n${out}${err}")
endif()
