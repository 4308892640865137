# The layering of the libraries, as their link lists give it: included after every target is
# defined, it writes a table of each library and program of the tree (its folder, its sources,
# the folders whose headers it may include and whether it may use Qt) for
# cmake/CheckLayers.cmake, which the test Layers.IncludesKeepToTheLinkLists runs over the sources.
#
# A target may include the headers of its own folder and of the folders of the project targets
# it links, directly or through their PUBLIC (interface) links; a private link of a library it
# uses does not count. Qt headers are for the targets that link Qt the same way.

# Every target defined in dir and the folders below it.
function(orvane_targets_below dir out)
    get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        orvane_targets_below(${sub} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The folder of a target of the tree relative to the project root, empty for one that is not
# a library or program of the tree (tests, benchmarks, fuzz targets, the root's own targets).
function(orvane_layer_folder target out)
    set(folder "")
    if(TARGET ${target})
        get_target_property(imported ${target} IMPORTED)
        get_target_property(type ${target} TYPE)
        if(NOT imported AND type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$|^EXECUTABLE$")
            get_target_property(dir ${target} SOURCE_DIR)
            file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
            if(folder MATCHES "^(tests|bench|fuzz|\\.\\.)(/|$)")
                set(folder "")
            endif()
        endif()
    endif()
    set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# The targets that target's headers are usable from: its links, then their interface links.
function(orvane_layer_reach target out)
    get_target_property(direct ${target} LINK_LIBRARIES)
    set(pending "")
    if(direct)
        set(pending ${direct})
    endif()
    set(reached "")
    while(pending)
        list(POP_FRONT pending name)
        # Usage requirements of a private link of a static library do not travel.
        if(name MATCHES "^\\$<LINK_ONLY:" OR name IN_LIST reached)
            continue()
        endif()
        list(APPEND reached ${name})
        if(TARGET ${name})
            get_target_property(aliased ${name} ALIASED_TARGET)
            if(aliased)
                list(APPEND pending ${aliased})
            endif()
            get_target_property(imported ${name} IMPORTED)
            if(NOT imported)
                get_target_property(interface ${name} INTERFACE_LINK_LIBRARIES)
                if(interface)
                    list(APPEND pending ${interface})
                endif()
            endif()
        endif()
    endwhile()
    set(${out} ${reached} PARENT_SCOPE)
endfunction()

function(orvane_write_layer_table file)
    orvane_targets_below(${PROJECT_SOURCE_DIR} all)
    set(table "# Written by cmake/OrvaneLayers.cmake at configure time.\n")
    set(targets "")
    set(folders "")
    foreach(target IN LISTS all)
        orvane_layer_folder(${target} folder)
        if(folder STREQUAL "")
            continue()
        endif()
        list(APPEND targets ${target})
        list(APPEND folders ${folder})
        get_target_property(dir ${target} SOURCE_DIR)
        get_target_property(listed ${target} SOURCES)
        set(sources "")
        foreach(source IN LISTS listed)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE)
            if(source MATCHES "\\.(cpp|h)$" AND EXISTS ${source})
                file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
                list(APPEND sources ${source})
            endif()
        endforeach()
        orvane_layer_reach(${target} reach)
        set(allowed "")
        set(qt OFF)
        set(cycle OFF)
        foreach(name IN LISTS reach)
            orvane_layer_folder(${name} linked)
            if(NOT linked STREQUAL "")
                list(APPEND allowed ${linked})
            endif()
            if(name MATCHES "^Qt6?::")
                set(qt ON)
            endif()
            if(name STREQUAL target)
                set(cycle ON)
            endif()
        endforeach()
        list(REMOVE_DUPLICATES allowed)
        string(APPEND table "set(LAYER_${target}_FOLDER \"${folder}\")\n"
                            "set(LAYER_${target}_SOURCES \"${sources}\")\n"
                            "set(LAYER_${target}_ALLOWED \"${allowed}\")\n"
                            "set(LAYER_${target}_QT ${qt})\n"
                            "set(LAYER_${target}_CYCLE ${cycle})\n")
    endforeach()
    list(REMOVE_DUPLICATES folders)
    string(APPEND table "set(LAYER_TARGETS \"${targets}\")\n"
                        "set(LAYER_FOLDERS \"${folders}\")\n")
    file(WRITE ${file} "${table}")
endfunction()

if(ORVANE_BUILD_TESTS)
    set(ORVANE_LAYER_TABLE ${CMAKE_BINARY_DIR}/layer_table.cmake)
    orvane_write_layer_table(${ORVANE_LAYER_TABLE})
    add_test(NAME Layers.IncludesKeepToTheLinkLists
             COMMAND ${CMAKE_COMMAND} -DTABLE=${ORVANE_LAYER_TABLE}
                     -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
    add_test(NAME Layers.CheckFindsEachKindOfFault
             COMMAND ${CMAKE_COMMAND} -DCHECK=${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
                     -DWORK=${CMAKE_BINARY_DIR}/layer-check
                     -P ${PROJECT_SOURCE_DIR}/tests/app/check_layer_check.cmake)
endif()
