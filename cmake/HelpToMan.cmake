# Writes a program's manual page, in the man macro language, from its --help text, so the two
# never differ. Run at build time, after the program is built:
#   cmake -DPROGRAM=path -DNAME=orvane-batch -DSUMMARY="one line" -DVERSION=0.21
#         [-DSEE_ALSO="orvane8a;orvane7p"] [-DCOMMANDS=ON] -DOUTPUT=orvane-batch.1
#         -P HelpToMan.cmake
# With COMMANDS the program is a tool of several commands: the names in the "Commands:" list
# of its --help (those not starting with '-') each get a section from "PROGRAM NAME --help".
#
# The help texts are read this way: "Usage: NAME REST" lines make the synopsis, with the lines
# right below them indented under NAME (another form of the command when they start with the
# program's name, else the rest of the line above, broken to fit); lines that start at the margin are prose and are filled; runs of indented lines (option lists, tables,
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

# The widest kept line: man indents a section's text by 7 columns, and the page must fit in
# 80 (a terminal's width, and what the test renders it at).
set(kept_width 73)

# The number of blanks a line starts with.
function(lead_length line out)
    string(REGEX REPLACE "^ +" "" rest "${line}")
    string(LENGTH "${line}" all)
    string(LENGTH "${rest}" kept)
    math(EXPR blanks "${all} - ${kept}")
    set(${out} ${blanks} PARENT_SCOPE)
endfunction()

# The column a kept line's text continues at when it is broken: that of its text after an
# option or a name and two blanks or more ("  --angles ANGLES    scattering ..." continues
# under "scattering"), else its own first character's.
function(kept_hang line out)
    lead_length("${line}" hang)
    if(line MATCHES "^( *[^ ]+( [^ ]+)*  +)[^ ]")
        string(LENGTH "${CMAKE_MATCH_1}" column)
        math(EXPR widest_column "${kept_width} - 24")
        if(column LESS widest_column)
            set(hang ${column})
        endif()
    endif()
    set(${out} ${hang} PARENT_SCOPE)
endfunction()

# Breaks a kept (indented) line wider than kept_width at blanks, so that the page fits in 80
# columns whatever width the help text has, the rest continuing at its kept_hang column. A
# word wider than the room stays whole. Sets out to the lines, separated by newlines.
function(wrap_kept_line line out)
    string(LENGTH "${line}" length)
    if(length LESS_EQUAL kept_width)
        set(${out} "${line}" PARENT_SCOPE)
        return()
    endif()
    kept_hang("${line}" hang)
    string(SUBSTRING "${line}" 0 ${hang} first)
    string(SUBSTRING "${line}" ${hang} -1 rest)
    string(REPEAT " " ${hang} indent)
    string(REGEX MATCHALL "[^ ]+" words "${rest}")
    set(text "")
    set(current "${first}")
    set(filled OFF)
    foreach(word IN LISTS words)
        string(LENGTH "${current} ${word}" wide)
        if(filled AND wide GREATER kept_width)
            string(APPEND text "${current}\n")
            set(current "${indent}${word}")
        elseif(filled)
            string(APPEND current " ${word}")
        else()
            string(APPEND current "${word}")
        endif()
        set(filled ON)
    endforeach()
    string(APPEND text "${current}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Joins a kept line wider than kept_width with the lines after it that continue its text (those
# indented to its kept_hang column exactly), so that wrap_kept_line fills them as one.
function(join_wide_kept_lines lines_var)
    set(joined "")
    set(paragraph "")
    set(paragraph_hang -1)
    foreach(line IN LISTS ${lines_var})
        string(REGEX REPLACE "[ \t]+$" "" line "${line}")
        lead_length("${line}" lead)
        if(NOT paragraph STREQUAL "" AND NOT line STREQUAL "" AND lead EQUAL paragraph_hang)
            string(STRIP "${line}" stripped)
            string(APPEND paragraph " ${stripped}")
            continue()
        endif()
        if(NOT paragraph STREQUAL "")
            list(APPEND joined "${paragraph}")
            set(paragraph "")
        endif()
        string(LENGTH "${line}" length)
        if(line MATCHES "^ " AND length GREATER kept_width)
            set(paragraph "${line}")
            kept_hang("${line}" paragraph_hang)
        else()
            list(APPEND joined "${line}")
        endif()
    endforeach()
    if(NOT paragraph STREQUAL "")
        list(APPEND joined "${paragraph}")
    endif()
    set(${lines_var} "${joined}" PARENT_SCOPE)
endfunction()

# A synopsis line: ".B name" and the rest of the usage, escaped.
function(synopsis_entry out name rest)
    roff_escape(name "${name}")
    string(STRIP "${rest}" rest)
    roff_escape(rest "${rest}")
    set(${out} ".B ${name}\n${rest}\n.br\n" PARENT_SCOPE)
endfunction()

# Splits help text into its synopsis lines (".B name" and the rest) and its body.
function(help_to_roff text synopsis_out body_out)
    string(REPLACE "\n" ";" lines "${text}")
    join_wide_kept_lines(lines)
    set(synopsis "")
    set(body "")
    set(mode start) # start, prose, kept, or gap after a blank line
    set(usage_name "") # the usage being read, until a line that does not continue it
    set(usage_rest "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "[ \t]+$" "" line "${line}")
        set(usage_line "")
        if(line MATCHES "^Usage: (.*)$")
            set(usage_line "${CMAKE_MATCH_1}")
        elseif(NOT usage_name STREQUAL "" AND line MATCHES "^       +([^ ].*)$")
            set(usage_line "${CMAKE_MATCH_1}")
            string(REGEX REPLACE " .*" "" program "${usage_name}")
            string(FIND "${usage_line}" "${program} " at)
            if(NOT at EQUAL 0 AND NOT usage_line STREQUAL program)
                string(APPEND usage_rest " ${usage_line}")
                continue()
            endif()
        endif()
        if(NOT usage_name STREQUAL "")
            synopsis_entry(entry "${usage_name}" "${usage_rest}")
            string(APPEND synopsis "${entry}")
            set(usage_name "")
        endif()
        if(NOT usage_line STREQUAL "")
            string(REGEX MATCH "^([^ ]+( [a-z][a-z0-9-]*)?)(.*)$" matched "${usage_line}")
            set(usage_name "${CMAKE_MATCH_1}")
            set(usage_rest "${CMAKE_MATCH_3}")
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
        if(line MATCHES "^[ \t]")
            wrap_kept_line("${line}" line)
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
    if(NOT usage_name STREQUAL "")
        synopsis_entry(entry "${usage_name}" "${usage_rest}")
        string(APPEND synopsis "${entry}")
    endif()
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
