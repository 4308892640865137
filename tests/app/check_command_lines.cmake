# The real programs on their command lines: --version and --help print and end without a
# window (no display is reachable here, so a program that started Qt would fail), and a wrong
# option ends with one line on standard error and status 2.
#   cmake -DBATCH=... [-DDESKTOP="orvane8a;orvane7p paths"] -DVERSION=0.21 -P check_command_lines.cmake
set(ENV{QT_QPA_PLATFORM} xcb)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

# run(program args... EXPECT status OUT regex ERR regex)
function(run)
    cmake_parse_arguments(R "" "EXPECT;OUT;ERR" "" ${ARGN})
    execute_process(COMMAND ${R_UNPARSED_ARGUMENTS} RESULT_VARIABLE status
                    OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
    if(NOT status STREQUAL R_EXPECT OR NOT out MATCHES "${R_OUT}" OR NOT err MATCHES "${R_ERR}")
        message(FATAL_ERROR "${R_UNPARSED_ARGUMENTS}: status ${status} (expected ${R_EXPECT})\n"
                            "standard output:\n${out}\nstandard error:\n${err}")
    endif()
endfunction()

string(REPLACE "." "\\." version "${VERSION}")
foreach(program ${DESKTOP} ${BATCH})
    get_filename_component(name ${program} NAME)
    run(${program} --version EXPECT 0 OUT "^${name} \\(Orvane\\) ${version}\n$" ERR "^$")
    run(${program} --help EXPECT 0 OUT "^Usage: ${name} .*--version" ERR "^$")
endforeach()
foreach(program ${DESKTOP})
    get_filename_component(name ${program} NAME)
    run(${program} --no-such-option EXPECT 2 OUT "^$"
        ERR "^${name}: unknown option '--no-such-option' \\(see ${name} --help\\)\n$")
endforeach()
run(${BATCH} --no-such-option EXPECT 2 OUT "^$" ERR "^[^\n]*--no-such-option[^\n]*\n$")
