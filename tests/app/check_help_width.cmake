# Every program's --help, and that of each of orvane-batch's commands, fits an 80-column
# terminal: no line is wider than 79 columns. A command that orvane-batch --help lists and the
# table below lacks fails too, so a new command is held to it as well.
#   cmake -DBATCH=... [-DDESKTOP="orvane8a;orvane7p;orvane-plot paths"] -P check_help_width.cmake
cmake_minimum_required(VERSION 3.25)

set(ENV{QT_QPA_PLATFORM} xcb)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

set(widest 79)
set(batch_commands engine session mie verify)
# The table: each case is a program and the arguments before --help, joined by '|'.
set(cases ${BATCH})
foreach(command ${batch_commands})
    list(APPEND cases "${BATCH}|${command}")
endforeach()
list(APPEND cases ${DESKTOP})

execute_process(COMMAND ${BATCH} --help OUTPUT_VARIABLE overview TIMEOUT 30)
string(REGEX MATCH "\nCommands:\n(  [^\n]*\n)+" listed "${overview}")
string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" listed "${listed}")
if(NOT listed)
    message(FATAL_ERROR "orvane-batch --help lists no commands:\n${overview}")
endif()
foreach(command ${listed})
    string(STRIP "${command}" command)
    if(NOT command IN_LIST batch_commands)
        message(FATAL_ERROR "orvane-batch ${command} is not in the table of helps to check")
    endif()
endforeach()

string(REPEAT "[^\n]" ${widest} line_that_fits)
foreach(case ${cases})
    string(REPLACE "|" ";" command "${case}")
    execute_process(COMMAND ${command} --help RESULT_VARIABLE status OUTPUT_VARIABLE text
                    ERROR_VARIABLE errors TIMEOUT 30)
    string(REPLACE ";" " " shown "${command} --help")
    if(NOT status EQUAL 0 OR text STREQUAL "")
        message(FATAL_ERROR "${shown}: status ${status}, no help text\n${errors}")
    endif()
    string(REPLACE ";" "," text "${text}")
    string(REGEX MATCHALL "(^|\n)${line_that_fits}[^\n]+" wide "${text}")
    if(wide)
        string(REPLACE ";" "" wide "${wide}")
        string(REPLACE "\n" "\n  " wide "${wide}")
        message(FATAL_ERROR "${shown} has lines wider than ${widest} columns:${wide}")
    endif()
endforeach()
