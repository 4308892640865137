/*
 * Takes two permission-bypassing capabilities out of the calling thread's effective set for the
 * life of an object, then finds out by experiment whether a read-only directory refuses a new
 * file. The constructor saves the old effective masks before lowering them, and the destructor
 * writes them back only if the lowering succeeded.
 */
#include "tests/support/file_permissions.h"

#include <fstream>

#include "tests/support/temporary_folder.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvane::test {

namespace {

namespace fs = std::filesystem;

bool getCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Capabilities are stored in 32-bit words, so this is the mask within one word: capability 1 gives
// 2, and so would 33, in the second word.
constexpr unsigned bit(int capability) { return 1u << (capability % 32); }

// Whether a file can be made in a fresh read-only directory.
bool readOnlyDirectoryRefuses()
{
    const TemporaryFolder probe("orvane-permission-probe");
    makeReadOnly(probe.path());
    return !std::ofstream(probe.path() / "x").is_open();
}

} // namespace

FilePermissionsObeyed::FilePermissionsObeyed()
{
    if (::geteuid() == 0) {
        __user_cap_data_struct data[2] = {};
        if (getCapabilities(data)) {
            m_effective[0] = data[0].effective;
            m_effective[1] = data[1].effective;
            // Only the effective set is lowered. Both bits stay in the permitted set, which is
            // what lets the destructor raise them again.
            data[0].effective &= ~(bit(CAP_DAC_OVERRIDE) | bit(CAP_DAC_READ_SEARCH));
            m_dropped = setCapabilities(data);
        }
    }
    m_active = readOnlyDirectoryRefuses();
}

FilePermissionsObeyed::~FilePermissionsObeyed()
{
    if (!m_dropped)
        return;
    __user_cap_data_struct data[2] = {};
    if (getCapabilities(data)) {
        data[0].effective = m_effective[0];
        data[1].effective = m_effective[1];
        setCapabilities(data);
    }
}

void makeReadOnly(const fs::path& directory)
{
    std::error_code ec;
    fs::permissions(directory,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace, ec);
}

} // namespace orvane::test
