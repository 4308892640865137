# orvane-plot --export draws the example plot file into each format without a display, and
# refuses what it cannot do with status 1 (2 for a wrong command line) and one line saying why.
#   cmake -DPROGRAM=orvane-plot -DEXAMPLE=file.orvplot -DWORK=folder -P check_export.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# A private run-time folder of its own, whatever the caller's environment holds (Qt says so on
# standard error without one, which the refusals below must not hold).
file(MAKE_DIRECTORY ${WORK}/runtime)
file(CHMOD ${WORK}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{XDG_RUNTIME_DIR} ${WORK}/runtime)

function(run_export out)
    execute_process(COMMAND ${PROGRAM} --export ${out} ${ARGN} ${EXAMPLE}
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors
                    TIMEOUT 60)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "--export ${out} ${ARGN}: status ${status}: ${errors}")
    endif()
    if(NOT output STREQUAL "")
        message(FATAL_ERROR "--export ${out}: wrote to standard output: ${output}")
    endif()
endfunction()

# PNG at the size asked for, and at twice its resolution.
run_export(${WORK}/plot.png --size 640x480)
file(READ ${WORK}/plot.png head LIMIT 24 HEX)
string(SUBSTRING "${head}" 0 16 magic)
string(SUBSTRING "${head}" 32 16 size)
if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT size STREQUAL "00000280000001e0")
    message(FATAL_ERROR "plot.png is not a 640x480 PNG: ${head}")
endif()
run_export(${WORK}/fine.png --size 640x480 --scale 2)
file(READ ${WORK}/fine.png head LIMIT 24 HEX)
string(SUBSTRING "${head}" 32 16 size)
if(NOT size STREQUAL "00000500000003c0")
    message(FATAL_ERROR "fine.png is not 1280x960: ${head}")
endif()

# SVG: real text and curves at fractional coordinates.
run_export(${WORK}/plot.svg)
file(READ ${WORK}/plot.svg svg)
foreach(needle "<svg" "viewBox=\"0 0 800 600\"" ">Qext<" ">Qsca (m 1.5, k 0.01)<" ">x<")
    string(FIND "${svg}" "${needle}" at)
    if(at LESS 0)
        message(FATAL_ERROR "plot.svg holds no ${needle}")
    endif()
endforeach()
if(NOT svg MATCHES "d=\"M[-0-9.]+,[-0-9.]+ L[0-9]+\\.[0-9]+,[0-9]+\\.[0-9]+")
    message(FATAL_ERROR "plot.svg draws no curve at fractional coordinates")
endif()

# PDF: a page with fonts, so text that can be searched and copied.
run_export(${WORK}/plot.pdf)
file(READ ${WORK}/plot.pdf pdf LIMIT 5 HEX)
if(NOT pdf STREQUAL "255044462d")
    message(FATAL_ERROR "plot.pdf is not a PDF")
endif()
file(STRINGS ${WORK}/plot.pdf fonts REGEX "/FontFile|/Type ?/Font")
if(NOT fonts)
    message(FATAL_ERROR "plot.pdf has no fonts: its text is not text")
endif()
find_program(PDFTOTEXT pdftotext)
if(PDFTOTEXT)
    execute_process(COMMAND ${PDFTOTEXT} ${WORK}/plot.pdf - OUTPUT_VARIABLE text)
    if(NOT text MATCHES "Qsca")
        message(FATAL_ERROR "the text of plot.pdf holds no Qsca: ${text}")
    endif()
endif()

# CSV: a header and one row per size, numbers with a '.' whatever the locale.
set(ENV{LC_ALL} de_DE.UTF-8)
run_export(${WORK}/plot.CSV)
unset(ENV{LC_ALL})
file(STRINGS ${WORK}/plot.CSV rows)
list(LENGTH rows count)
list(GET rows 0 header)
list(GET rows 1 first)
if(NOT count EQUAL 501 OR NOT header STREQUAL
   "x,qext m=1.33 k=0 medium=1,qsca m=1.33 k=0 medium=1,qext keep1 m=1.5 k=0.01 medium=1,qsca keep1 m=1.5 k=0.01 medium=1")
    message(FATAL_ERROR "plot.CSV: ${count} rows, header ${header}")
endif()
if(NOT first MATCHES "^1,0\\.09[0-9]+,0\\.09[0-9]+,0\\.2[0-9]+,0\\.2[0-9]+$")
    message(FATAL_ERROR "plot.CSV's first row: ${first}")
endif()

# Refusals: 1 with one line for what cannot be drawn, 2 for a wrong command line.
file(WRITE ${WORK}/bad.orvplot "{\"version\": 1, \"sphere\": {\"m\": -1}}")
# Each case: the status, the arguments between commas, what the one line says.
set(cases
    "1|--export,${WORK}/a.txt,${EXAMPLE}|a.txt: the name must end in .png, .svg, .pdf or .csv"
    "1|--export,${WORK}/a.png,${WORK}/bad.orvplot|bad.orvplot: sphere.m: m must be above 0"
    "1|--export,${WORK}/a.png,${WORK}/missing.orvplot|missing.orvplot: no such file"
    "1|--export,${WORK}/none/a.png,${EXAMPLE}|none/a.png"
    "2|--export,${WORK}/a.png|--export needs a plot file"
    "2|--size,10x10,--export,${WORK}/a.png,${EXAMPLE}|--size takes WIDTHxHEIGHT"
    "2|--size,800x600,${EXAMPLE}|--size and --scale go with --export"
    "2|--frobnicate|unknown option '--frobnicate'")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 expected)
    list(GET fields 1 arguments)
    list(GET fields 2 reason)
    string(REPLACE "," ";" parts "${arguments}")
    execute_process(COMMAND ${PROGRAM} ${parts} RESULT_VARIABLE status
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
    string(FIND "${errors}" "${reason}" at)
    string(REGEX MATCHALL "\n" lines "${errors}")
    list(LENGTH lines lineCount)
    if(NOT status EQUAL expected OR at LESS 0 OR NOT lineCount EQUAL 1)
        message(FATAL_ERROR "${parts}: status ${status}, expected ${expected} with "
                            "'${reason}' on one line; got: ${errors}")
    endif()
endforeach()
# Run from a script's environment (cron, ssh) with no run-time folder: still the one line.
unset(ENV{XDG_RUNTIME_DIR})
execute_process(COMMAND ${PROGRAM} --export ${WORK}/a.png ${WORK}/missing.orvplot
                RESULT_VARIABLE status ERROR_VARIABLE errors TIMEOUT 60)
set(ENV{XDG_RUNTIME_DIR} ${WORK}/runtime)
string(REGEX MATCHALL "\n" lines "${errors}")
list(LENGTH lines lineCount)
if(NOT status EQUAL 1 OR NOT lineCount EQUAL 1)
    message(FATAL_ERROR "without a run-time folder: status ${status}, not one line: ${errors}")
endif()
if(EXISTS ${WORK}/a.png)
    message(FATAL_ERROR "a refused export left a.png")
endif()
message(STATUS "every export made, every refusal refused")
