#pragma once

#include <filesystem>
#include <string_view>

namespace orvane::test {

// A new folder "<stem>-XXXXXX" in parent, made by mkdtemp: private to this user and never one
// that existed before. Throws std::runtime_error when it cannot be made.
std::filesystem::path makeUniqueFolder(const std::filesystem::path& parent, std::string_view stem);

// A fresh folder under the system's temporary folder, removed with everything in it; folders
// a test made read-only inside it are made writable again to be removed.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(std::string_view stem = "orvane-test");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace orvane::test
