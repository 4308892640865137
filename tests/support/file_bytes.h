#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::test {

// The whole content of a file as bytes; empty when it cannot be read.
std::string readFileBytes(const std::filesystem::path& path);

// Makes file hold exactly bytes; throws std::runtime_error when it cannot, so that a test
// never goes on from a file it did not write.
void writeFileBytes(const std::filesystem::path& path, std::string_view bytes);

} // namespace orvane::test
