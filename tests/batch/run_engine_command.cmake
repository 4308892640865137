# Runs "orvane-batch engine" on a case file and compares its standard output byte for byte
# with a golden file; checks the exit status and that standard error names the given lines.
#   cmake -DPROGRAM=... -DINPUT=... -DGOLDEN=... [-DANGLES=N] [-DEXPECT_STATUS=1]
#         [-DEXPECT_LINES=5;9] [-DREGENERATE=ON] -P run_engine_command.cmake
# On a mismatch the output is written to GOLDEN.actual and the first differing line and
# column are reported. REGENERATE=ON writes the golden file instead (scripts only, never CI).
cmake_minimum_required(VERSION 3.25)

set(args engine)
if(DEFINED ANGLES)
    list(APPEND args --angles ${ANGLES})
endif()
execute_process(COMMAND ${PROGRAM} ${args}
    INPUT_FILE ${INPUT}
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    RESULT_VARIABLE status)

if(REGENERATE)
    file(WRITE ${GOLDEN} "${out}")
    message(STATUS "wrote ${GOLDEN}")
    return()
endif()

if(DEFINED EXPECT_STATUS AND NOT status EQUAL EXPECT_STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}; standard error:\n${err}")
endif()
foreach(line IN LISTS EXPECT_LINES)
    string(FIND "${err}" "orvane-batch: line ${line}: " found)
    if(found EQUAL -1)
        message(FATAL_ERROR "no message for line ${line}; standard error:\n${err}")
    endif()
endforeach()

file(READ ${GOLDEN} expected)
if(NOT out STREQUAL expected)
    file(WRITE ${GOLDEN}.actual "${out}")
    string(LENGTH "${out}" outLength)
    string(LENGTH "${expected}" expectedLength)
    set(offset 0)
    set(line 1)
    set(column 1)
    while(offset LESS outLength AND offset LESS expectedLength)
        string(SUBSTRING "${out}" ${offset} 1 a)
        string(SUBSTRING "${expected}" ${offset} 1 b)
        if(NOT a STREQUAL b)
            break()
        endif()
        if(a STREQUAL "\n")
            math(EXPR line "${line} + 1")
            set(column 1)
        else()
            math(EXPR column "${column} + 1")
        endif()
        math(EXPR offset "${offset} + 1")
    endwhile()
    message(FATAL_ERROR "output differs from ${GOLDEN} at line ${line}, column ${column}; "
                        "written to ${GOLDEN}.actual")
endif()
