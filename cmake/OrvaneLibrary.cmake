# orvane_library(name [SOURCES ...] LINKS ...)
# A static library of every .cpp directly in the calling folder (or of the SOURCES given, for a
# folder that holds more than one library), with the project root as include path; LINKS are
# the libraries below it that it uses.
function(orvane_library name)
    cmake_parse_arguments(L "" "" "SOURCES;LINKS" ${ARGN})
    if(L_SOURCES)
        set(sources ${L_SOURCES})
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    if(NOT sources)
        message(FATAL_ERROR "${name}: no source files in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC orvane_options ${L_LINKS})
endfunction()
