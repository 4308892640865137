# The include check finds each kind of fault in a small tree of its own, and passes that tree
# once the faults are gone.
#   cmake -DCHECK=cmake/CheckLayers.cmake -DWORK=dir -P check_layer_check.cmake
cmake_minimum_required(VERSION 3.25)

set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${tree})
file(MAKE_DIRECTORY ${tree}/low/include/low ${tree}/high ${tree}/gui ${tree}/tool ${tree}/tests)
file(WRITE ${tree}/tests/helper.h "#pragma once\n")
file(WRITE ${tree}/gui/gui.h "#pragma once\n#include <QWidget>\n#include \"low/low.h\"\n")
file(WRITE ${tree}/high/high.h "#pragma once\n#include \"low/low.h\"\n")
file(WRITE ${tree}/high/high.cpp "#include \"high.h\"\n#include \"low/api.h\"\n#include <vector>\n")

# write_table(file allowed cycle): four targets; low may use the folders allowed names.
function(write_table file low_allowed low_cycle)
    file(WRITE ${file} "
set(LAYER_low_FOLDER low)
set(LAYER_low_SOURCES low/low.cpp)
set(LAYER_low_ALLOWED \"${low_allowed}\")
set(LAYER_low_QT OFF)
set(LAYER_low_CYCLE ${low_cycle})
set(LAYER_high_FOLDER high)
set(LAYER_high_SOURCES high/high.cpp)
set(LAYER_high_ALLOWED low)
set(LAYER_high_QT OFF)
set(LAYER_high_CYCLE OFF)
set(LAYER_gui_FOLDER gui)
set(LAYER_gui_SOURCES \"\")
set(LAYER_gui_ALLOWED low)
set(LAYER_gui_QT ON)
set(LAYER_gui_CYCLE OFF)
set(LAYER_tool_FOLDER tool)
set(LAYER_tool_SOURCES tool/tool.cpp)
set(LAYER_tool_ALLOWED \"\")
set(LAYER_tool_QT OFF)
set(LAYER_tool_CYCLE OFF)
set(LAYER_TARGETS \"low;high;gui;tool\")
set(LAYER_FOLDERS \"low;high;gui;tool\")
")
endfunction()

function(run_check table out_status out_text)
    execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${table} -DROOT=${tree} -P ${CHECK}
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set(${out_status} ${status} PARENT_SCOPE)
    set(${out_text} "${output}${errors}" PARENT_SCOPE)
endfunction()

# The faults: low includes upwards, a test's header, a header that is not there and Qt, its
# headers (the public one in low/include too) include upwards, low is said to reach itself,
# and tool includes low's public header without linking low.
file(WRITE ${tree}/low/low.h "#pragma once\n#include \"high/high.h\"\n")
file(WRITE ${tree}/low/include/low/api.h "#pragma once\n#include \"high/high.h\"\n")
file(WRITE ${tree}/tool/tool.cpp "#include \"low/api.h\"\n")
file(WRITE ${tree}/low/low.cpp
     "#include \"low.h\"\n#include \"tests/helper.h\"\n#include \"gone.h\"\n#  include <QString>\n")
write_table(${WORK}/faulty.cmake "" ON)
run_check(${WORK}/faulty.cmake status text)
if(status EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with faults:\n${text}")
endif()
foreach(expected
        "low/low.h: \"high/high.h\" is in high/, which low/ does not link"
        "low/low.cpp: \"tests/helper.h\" is not a library's header"
        "low/low.cpp: \"gone.h\" is no file of the tree"
        "low/low.cpp: <QString> is Qt, which low/ does not link"
        "low/include/low/api.h: \"high/high.h\" is in high/, which low/ does not link"
        "tool/tool.cpp: \"low/api.h\" is in low/, which tool/ does not link"
        "low links itself")
    string(FIND "${text}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the check did not say '${expected}':\n${text}")
    endif()
endforeach()
foreach(unexpected "high/high.cpp:" "high/high.h:" "gui/gui.h:")
    string(FIND "${text}" "${unexpected}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "the check blamed a sound file, ${unexpected}\n${text}")
    endif()
endforeach()

# Mended: low includes only its own headers and the standard library, and tool nothing of low.
file(WRITE ${tree}/low/low.h "#pragma once\n#include <string>\n")
file(WRITE ${tree}/low/include/low/api.h "#pragma once\n#include <string>\n")
file(WRITE ${tree}/tool/tool.cpp "#include <string>\n")
file(WRITE ${tree}/low/low.cpp "#include \"low.h\"\n")
write_table(${WORK}/sound.cmake "" OFF)
run_check(${WORK}/sound.cmake status text)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the check failed a sound tree:\n${text}")
endif()
