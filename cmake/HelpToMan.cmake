# Writes a program's manual page, in the man macro language, from its --help text, so the two
# never differ. Run at build time, after the program is built:
#   cmake -DPROGRAM=path -DNAME=orvane-batch -DSUMMARY="one line" -DVERSION=0.21
#         [-DSEE_ALSO="orvane8a;orvane7p"] [-DCOMMANDS=ON] -DOUTPUT=orvane-batch.1
#         -P HelpToMan.cmake
# With COMMANDS the program is a tool of several commands: the names in the "Commands:" list
# of its --help (those not starting with '-') each get a section from "PROGRAM NAME --help".
#
# The help texts are read this way: "Usage: NAME REST" lines make the synopsis; lines that
# start at the margin are prose and are filled; runs of indented lines (option lists, tables,
# examples) are kept as they stand; a blank line starts a new paragraph.

# The texts go through CMake lists, in which ';', '[' and ']' are special: they travel as
# control characters and come back at the end.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)

function(help_text out)
    execute_process(COMMAND ${PROGRAM} ${ARGN} --help RESULT_VARIABLE status
                    OUTPUT_VARIABLE text ERROR_VARIABLE errors)
    if(NOT status EQUAL 0 OR text STREQUAL "")
        message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed (${status}): ${errors}")
    endif()
    string(REPLACE ";" "${semicolon}" text "${text}")
    string(REPLACE "[" "${open_bracket}" text "${text}")
    string(REPLACE "]" "${close_bracket}" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The text as roff: backslashes as \e, every '-' as \- (the ASCII minus of options, not a
# typographic hyphen), a leading '.' or '\'' made plain text with \&.
function(roff_escape out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    if(text MATCHES "^[.']")
        set(text "\\&${text}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Splits help text into its synopsis lines (".B name" and the rest) and its body.
function(help_to_roff text synopsis_out body_out)
    string(REPLACE "\n" ";" lines "${text}")
    set(synopsis "")
    set(body "")
    set(mode start) # start, prose, kept, or gap after a blank line
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "[ \t]+$" "" line "${line}")
        if(line MATCHES "^Usage: ([^ ]+( [a-z][a-z0-9-]*)?)(.*)$")
            roff_escape(name "${CMAKE_MATCH_1}")
            string(STRIP "${CMAKE_MATCH_3}" rest)
            roff_escape(rest "${rest}")
            string(APPEND synopsis ".B ${name}\n${rest}\n.br\n")
            continue()
        endif()
        if(line STREQUAL "")
            if(mode STREQUAL kept)
                string(APPEND body ".fi\n")
            endif()
            if(NOT mode STREQUAL start)
                set(mode gap)
            endif()
            continue()
        endif()
        roff_escape(escaped "${line}")
        if(line MATCHES "^[ \t]")
            if(NOT mode STREQUAL kept)
                if(NOT mode STREQUAL prose)
                    string(APPEND body ".PP\n")
                endif()
                string(APPEND body ".nf\n")
                set(mode kept)
            endif()
        else()
            if(mode STREQUAL kept)
                string(APPEND body ".fi\n")
            endif()
            if(NOT mode STREQUAL prose)
                string(APPEND body ".PP\n")
                set(mode prose)
            endif()
        endif()
        string(APPEND body "${escaped}\n")
    endforeach()
    if(mode STREQUAL kept)
        string(APPEND body ".fi\n")
    endif()
    set(${synopsis_out} "${synopsis}" PARENT_SCOPE)
    set(${body_out} "${body}" PARENT_SCOPE)
endfunction()

help_text(overview)
help_to_roff("${overview}" synopsis description)

set(commands_section "")
if(COMMANDS)
    string(REGEX MATCH "\nCommands:\n(  [^\n]*\n)+" listed "${overview}")
    string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" names "${listed}")
    if(NOT names)
        message(FATAL_ERROR "${PROGRAM} --help lists no commands")
    endif()
    string(APPEND commands_section ".SH COMMANDS\n")
    foreach(command IN LISTS names)
        string(STRIP "${command}" command)
        help_text(help ${command})
        help_to_roff("${help}" command_synopsis command_body)
        string(APPEND synopsis "${command_synopsis}")
        roff_escape(title "${command}")
        string(APPEND commands_section ".SS ${title}\n${command_synopsis}${command_body}")
    endforeach()
endif()

string(TOUPPER "${NAME}" title)
roff_escape(title "${title}")
roff_escape(name "${NAME}")
roff_escape(summary "${SUMMARY}")
set(see_also "")
if(SEE_ALSO)
    string(APPEND see_also ".SH SEE ALSO\n")
    list(LENGTH SEE_ALSO count)
    set(index 0)
    foreach(page IN LISTS SEE_ALSO)
        math(EXPR index "${index} + 1")
        roff_escape(page "${page}")
        if(index LESS count)
            string(APPEND see_also ".BR ${page} (1),\n")
        else()
            string(APPEND see_also ".BR ${page} (1)\n")
        endif()
    endforeach()
endif()

set(page ".\\\" Made from the output of '${NAME} --help' at build time; edit the help text instead.
.TH ${title} 1 \"\" \"Orvane ${VERSION}\" \"User Commands\"
.nh
.ad l
.SH NAME
${name} \\- ${summary}
.SH SYNOPSIS
${synopsis}.SH DESCRIPTION
${description}${commands_section}${see_also}")
string(REPLACE "${semicolon}" ";" page "${page}")
string(REPLACE "${open_bracket}" "[" page "${page}")
string(REPLACE "${close_bracket}" "]" page "${page}")
file(WRITE ${OUTPUT} "${page}")
