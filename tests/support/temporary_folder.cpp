/*
 * Creates uniquely named folders with mkdtemp and deletes a test's folder with its contents when
 * the owning object goes out of scope.
 */
#include "tests/support/temporary_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace orvane::test {

namespace fs = std::filesystem;

fs::path makeUniqueFolder(const fs::path& parent, std::string_view stem)
{
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, which
    // afterwards holds the real path.
    std::string pattern = (parent / (std::string(stem) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    return pattern;
}

TemporaryFolder::TemporaryFolder(std::string_view stem)
    : m_path(makeUniqueFolder(fs::temp_directory_path(), stem))
{}

TemporaryFolder::~TemporaryFolder()
{
    // Error codes are used throughout, since an exception leaving a destructor would end the test
    // program.
    std::error_code ec;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    // Each folder is made writable as it is reached, before the walk goes into it.
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Kept apart from ec, so a failure on one entry does not stop the walk. Symlinks are
        // skipped because changing permissions follows them, possibly to a folder outside this
        // one.
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(m_path, ec);
}

} // namespace orvane::test
