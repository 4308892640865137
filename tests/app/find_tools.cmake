# find_tools(PACKAGE tool...): each tool's path in the variable of its upper-case name (dashes as
# underscores). When one is missing, says so with the word "skipped", which the test's
# SKIP_REGULAR_EXPRESSION turns into a skip, and ends the script (a macro, so return() does).
macro(find_tools package)
    foreach(tool ${ARGN})
        string(TOUPPER "${tool}" variable)
        string(REPLACE "-" "_" variable "${variable}")
        find_program(${variable} ${tool})
        if(NOT ${variable})
            message("${tool} is missing (scripts/install-deps.sh dev installs ${package}): skipped")
            return()
        endif()
    endforeach()
endmacro()
