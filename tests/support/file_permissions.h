#pragma once

#include <filesystem>

namespace orvane::test {

// While it lives, this thread obeys file permissions even when it runs as root: the
// capabilities that let root write into read-only directories (overriding and searching past
// permissions) are taken out of the effective set and put back afterwards. For other users it
// does nothing, since permissions apply to them anyway.
class FilePermissionsObeyed
{
public:
    FilePermissionsObeyed();
    ~FilePermissionsObeyed();
    FilePermissionsObeyed(const FilePermissionsObeyed&) = delete;
    FilePermissionsObeyed& operator=(const FilePermissionsObeyed&) = delete;

    // Whether writing into a directory without write permission now fails (false when the
    // capabilities could not be dropped: such a test cannot show anything here).
    bool active() const { return m_active; }

private:
    bool m_dropped = false;
    bool m_active = false;
    unsigned m_effective[2] = {0, 0};
};

// Makes directory read-only (r-x for everyone).
void makeReadOnly(const std::filesystem::path& directory);

} // namespace orvane::test
