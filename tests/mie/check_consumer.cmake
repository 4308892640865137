# Installs the library into a fresh prefix as its packages hold it, and builds and runs the
# example consumer of examples/mie_library against it twice: through its CMake package
# (find_package(orvane)) and through pkg-config. The consumer is compiled with strict warnings
# as errors, so the public headers must be clean under them, and it checks a published value.
# Nothing of the project's own compile settings may reach it.
#   cmake -DBUILD_DIR=... -DEXAMPLE=... -DWORK=... -DCXX=... -DGENERATOR=... -P check_consumer.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../app/find_tools.cmake)
find_tools(pkgconf pkg-config)

set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
foreach(component mie mie_dev)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                            --component ${component}
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cmake --install --component ${component} failed:\n${err}")
    endif()
endforeach()

file(GLOB_RECURSE targets_files ${prefix}/*/orvaneTargets.cmake)
file(GLOB_RECURSE pc_files ${prefix}/*/orvane-mie.pc)
file(GLOB_RECURSE headers RELATIVE ${prefix} ${prefix}/*.h)
if(NOT targets_files OR NOT pc_files OR NOT "include/orvane/mie/mie.h" IN_LIST headers)
    message(FATAL_ERROR "the install lacks the CMake package, the .pc file or mie.h")
endif()
foreach(header IN LISTS headers)
    if(NOT header MATCHES "^include/orvane/mie/[a-z_]+\\.h$")
        message(FATAL_ERROR "an internal header was installed: ${header}")
    endif()
endforeach()
file(READ ${targets_files} targets)
foreach(leak INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS orvane_options "-W"
        ffp-contract ${BUILD_DIR})
    string(FIND "${targets}" "${leak}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "the exported targets hand '${leak}' to a consumer:\n${targets}")
    endif()
endforeach()

# The consumer's own strict settings; a warning in a public header fails it.
set(strict "-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wold-style-cast -Werror")

function(run_example program how)
    execute_process(COMMAND ${program} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR NOT out MATCHES "^Qext 2\\.10132")
        message(FATAL_ERROR "the example built ${how} failed (${status}):\n${out}${err}")
    endif()
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${EXAMPLE} -B ${WORK}/cmake -G ${GENERATOR}
                        -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX}
                        -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${strict}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/cmake
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the example does not build with find_package(orvane):\n${out}${err}")
endif()
run_example(${WORK}/cmake/water_sphere "with find_package(orvane)")

# Every public header compiles alone, with those flags, through the include path pkg-config
# gives.
set(ENV{PKG_CONFIG_PATH} "")
get_filename_component(pc_dir ${pc_files} DIRECTORY)
set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs orvane-mie RESULT_VARIABLE status
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs orvane-mie failed:\n${err}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(strict UNIX_COMMAND "${strict}")
get_filename_component(lib_dir ${pc_dir} DIRECTORY)
foreach(header IN LISTS headers)
    string(REGEX REPLACE "^include/" "" included ${header})
    file(WRITE ${WORK}/alone.cpp "#include \"${included}\"\n")
    execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${strict} ${flags} ${WORK}/alone.cpp
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the installed ${included} does not compile alone:\n${out}${err}")
    endif()
endforeach()
execute_process(COMMAND ${CXX} -std=c++20 -O2 ${strict} ${EXAMPLE}/water_sphere.cpp ${flags}
                        -Wl,-rpath,${lib_dir} -o ${WORK}/water_sphere_pc
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the example does not build with pkg-config (${flags}):\n${out}${err}")
endif()
run_example(${WORK}/water_sphere_pc "with pkg-config")
file(REMOVE_RECURSE ${WORK})
