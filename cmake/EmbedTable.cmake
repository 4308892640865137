# Writes a C++ source that holds a text file's lines, so that a program carries the file in
# itself and needs nothing installed beside it. Run at build time:
#   cmake -DINPUT=table.csv -DOUTPUT=table.cpp -DFUNCTION=name -DHEADER=folder/header.h
#         -P EmbedTable.cmake
# The source defines std::span<const std::string_view> orvane::verify::FUNCTION(), one entry per
# line of INPUT without its line end (CR LF or LF), as raw string literals (a literal per line
# keeps each far below the length a compiler must accept), each with the sv suffix: a table of
# a megabyte would take clang's constant evaluation past its step limit to count them.
foreach(variable INPUT OUTPUT FUNCTION HEADER)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "EmbedTable.cmake: ${variable} is not set")
    endif()
endforeach()
file(READ "${INPUT}" content)
string(REPLACE "\r" "" content "${content}")
if(content MATCHES "\\)orvane_line\"")
    message(FATAL_ERROR "EmbedTable.cmake: ${INPUT} holds the literal's delimiter")
endif()
string(REGEX REPLACE "\n$" "" content "${content}")
string(REPLACE "\n" ")orvane_line\"sv,\n    R\"orvane_line(" lines "${content}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
    "// Made from ${name} at build time by cmake/EmbedTable.cmake: edit that file, not this.\n"
    "#include \"${HEADER}\"\n\n"
    "namespace orvane::verify {\n\n"
    "std::span<const std::string_view> ${FUNCTION}()\n{\n"
    "    // The sv suffix gives each literal's length as the compiler knows it, so that no\n"
    "    // constant evaluation counts the characters (a large table exceeds clang's step limit).\n"
    "    using namespace std::string_view_literals;\n"
    "    static constexpr std::string_view Lines[] = {\n"
    "    R\"orvane_line(${lines})orvane_line\"sv,\n"
    "    };\n"
    "    return Lines;\n}\n\n"
    "} // namespace orvane::verify\n")
