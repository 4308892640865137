/*
 * Moves whole files between disk and memory in binary mode, so no byte is translated either way.
 */
#include "tests/support/file_bytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvane::test {

std::string readFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out write errors that would otherwise surface only in the destructor,
    // which reports nothing.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace orvane::test
