# Compile settings shared by every target of the project.
add_library(orvane_options INTERFACE)
target_compile_features(orvane_options INTERFACE cxx_std_20)
# The stricter warnings: shadowed names, implicit conversions that may change a value or its
# sign (GCC's -Wconversion leaves the sign to -Wsign-conversion, which clang's includes),
# old-style casts and the virtual-function slips. A fix states the existing conversion with a
# cast; it never changes what is computed. A target's property ORVANE_WARNINGS chooses:
#   (not set)  all of them: every library, program, benchmark and fuzz target
#   tests      all but the sign conversions: the tests index the 1-based run arrays with the
#              int counters of the classic loops
#   lenient    none of them, for code not yet clean of them
set(ORVANE_STRICT_WARNINGS -Wshadow -Wconversion -Wold-style-cast -Wnon-virtual-dtor
    -Woverloaded-virtual)
set(level "$<TARGET_PROPERTY:ORVANE_WARNINGS>")
target_compile_options(orvane_options INTERFACE
    -Wall -Wextra -Wpedantic
    "$<$<NOT:$<STREQUAL:${level},lenient>>:${ORVANE_STRICT_WARNINGS}>"
    "$<IF:$<STREQUAL:${level},>,-Wsign-conversion,-Wno-sign-conversion>"
    # Results must be bit-identical on every build: no fused multiply-add unless written.
    -ffp-contract=off
    # GCC 12's basic-block vectoriser drops the rounding in float(expr) when the result is
    # widened again (double d = float(x * c + b) comes out unrounded), which breaks
    # "every stored real is a single". The loop vectoriser is not affected and stays on.
    $<$<CXX_COMPILER_ID:GNU>:-fno-tree-slp-vectorize>)
if(ORVANE_WERROR)
    target_compile_options(orvane_options INTERFACE -Werror)
endif()
if(ORVANE_SANITIZE)
    target_compile_options(orvane_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(orvane_options INTERFACE -fsanitize=address,undefined)
endif()
if(ORVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ORVANE_FUZZ needs clang for libFuzzer (CXX=clang++)")
    endif()
    # Every library is instrumented for coverage; the fuzz programs add libFuzzer's main.
    target_compile_options(orvane_options INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer -g)
    target_link_options(orvane_options INTERFACE -fsanitize=address,undefined)
endif()

# orvane_add_test(NAME name SOURCES ... LIBS ... [QT])
# One GoogleTest program registered with CTest. QT tests run on the offscreen platform (the
# test script also gives them a private runtime directory), so they need no display.
function(orvane_add_test)
    cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES ORVANE_WARNINGS tests)
    target_link_libraries(${T_NAME} PRIVATE orvane_options GTest::gtest GTest::gtest_main ${T_LIBS})
    # gtest_discover_tests hands its properties through generated scripts that split a list
    # value into separate arguments, so ENVIRONMENT carries one entry only; the test folders
    # reach the programs as compile definitions instead (see tests/support).
    set(env "")
    if(T_QT)
        target_link_libraries(${T_NAME} PRIVATE Qt6::Test)
        set(env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(env)
        gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
    else()
        gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
    endif()
endfunction()
