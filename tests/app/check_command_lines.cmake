# The real programs on their command lines: --version and --help print and end without a
# window (no display is reachable here, so a program that started Qt would fail), a wrong
# option ends with one line on standard error and status 2, and a text that cannot be written
# (onto /dev/full) ends with status 1 and says so.
#   cmake -DBATCH=... [-DDESKTOP="orvane8a;orvane7p paths"] -DVERSION=0.21 -P check_command_lines.cmake
set(ENV{QT_QPA_PLATFORM} xcb)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

# run(program args... EXPECT status OUT regex ERR regex [OUTPUT_FILE file])
function(run)
    cmake_parse_arguments(R "" "EXPECT;OUT;ERR;OUTPUT_FILE;INPUT_FILE" "" ${ARGN})
    set(output OUTPUT_VARIABLE out)
    if(R_OUTPUT_FILE)
        set(output OUTPUT_FILE ${R_OUTPUT_FILE})
    endif()
    if(R_INPUT_FILE)
        list(APPEND output INPUT_FILE ${R_INPUT_FILE})
    endif()
    execute_process(COMMAND ${R_UNPARSED_ARGUMENTS} RESULT_VARIABLE status
                    ${output} ERROR_VARIABLE err TIMEOUT 30)
    if(NOT status STREQUAL R_EXPECT OR NOT "${out}" MATCHES "${R_OUT}"
       OR NOT err MATCHES "${R_ERR}")
        message(FATAL_ERROR "${R_UNPARSED_ARGUMENTS}: status ${status} (expected ${R_EXPECT})\n"
                            "standard output:\n${out}\nstandard error:\n${err}")
    endif()
endfunction()

string(REPLACE "." "\\." version "${VERSION}")
foreach(program ${DESKTOP} ${BATCH})
    get_filename_component(name ${program} NAME)
    run(${program} --version EXPECT 0 OUT "^${name} \\(Orvane\\) ${version}\n$" ERR "^$")
    run(${program} --help EXPECT 0 OUT "^Usage: ${name} .*--version" ERR "^$")
    if(EXISTS /dev/full)
        run(${program} --version OUTPUT_FILE /dev/full EXPECT 1 OUT "^$"
            ERR "^${name}: could not write to standard output\n$")
    endif()
endforeach()
foreach(program ${DESKTOP})
    get_filename_component(name ${program} NAME)
    run(${program} --no-such-option EXPECT 2 OUT "^$"
        ERR "^${name}: unknown option '--no-such-option' \\(see ${name} --help\\)\n$")
    if(EXISTS /dev/full)
        run(${program} --help OUTPUT_FILE /dev/full EXPECT 1 OUT "^$"
            ERR "^${name}: could not write to standard output\n$")
    endif()
endforeach()
run(${BATCH} --no-such-option EXPECT 2 OUT "^$" ERR "^[^\n]*--no-such-option[^\n]*\n$")
# The batch tool's help texts, the overview and each command's (given first or after other
# options), onto a full disk: a help that was not written is not a success either.
if(EXISTS /dev/full)
    foreach(args "--help" "engine;--help" "mie;--help" "engine;--threads;2;--help"
                 "mie;--angles;n=3;--help" "session;--help")
        run(${BATCH} ${args} OUTPUT_FILE /dev/full EXPECT 1 OUT "^$"
            ERR "^orvane-batch[^\n]*: could not write to standard output\n$")
    endforeach()
endif()
# Standard input that cannot be read (a folder) is not an empty input.
get_filename_component(folder ${BATCH} DIRECTORY)
run(${BATCH} engine INPUT_FILE ${folder} EXPECT 1 OUT "^m,k,x,qext,qsca,qabs,qbak,error\n$"
    ERR "^orvane-batch: standard input could not be read: [^\n]+\n$")
run(${BATCH} mie INPUT_FILE ${folder} EXPECT 2 OUT "^$"
    ERR "^orvane-batch mie: standard input could not be read: [^\n]+\n$")
run(${BATCH} session INPUT_FILE ${folder} EXPECT 2 OUT "^$"
    ERR "^orvane-batch session: the script standard input cannot be read\n$")
# A standard output closed at the start is no place for results: the write fails and says so,
# with status 1, as onto /dev/full.
run(sh -c "printf 'm,k,x\\n1.33,0,10\\n' | \"$0\" mie >&-" ${BATCH} EXPECT 1 OUT "^$"
    ERR "^orvane-batch mie: could not write the results\n$")
run(sh -c "printf '1.33 0 10\\n' | \"$0\" engine >&-" ${BATCH} EXPECT 1 OUT "^$"
    ERR "could not write the results to standard output: Bad file descriptor\n$")
get_filename_component(here ${CMAKE_CURRENT_BINARY_DIR} ABSOLUTE)
run(sh -c "cd \"$1\" && printf 'single-size x=10 m=1.33 k=0\\nrun\\nsave -\\n' | \"$0\" session >&-"
    ${BATCH} ${here} EXPECT 1 OUT "^$"
    ERR "the saved results could not be written to standard output")
# An input without end (/dev/zero) ends with a message and status 1 or 2, in bounded memory,
# never runs on for ever.
if(EXISTS /dev/zero)
    run(${BATCH} engine INPUT_FILE /dev/zero EXPECT 1 OUT "^m,k,x,qext,qsca,qabs,qbak,error\n$"
        ERR "line 1 of standard input runs on past 16777216 bytes without ending")
    run(${BATCH} mie /dev/zero EXPECT 2 OUT "^$"
        ERR "^orvane-batch mie: the header line is longer than 1048576 bytes\n$")
    run(${BATCH} session /dev/zero EXPECT 2 OUT "^$"
        ERR "^orvane-batch session: the script /dev/zero holds more than 16777216 bytes: nothing was run\n$")
endif()
