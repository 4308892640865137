/*
 * Forks, becomes another user in the child, and carries body's answer back in the exit status: 0
 * means true, and any other ending, a signal included, means false.
 */
#include "other_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::test {

std::optional<bool> asOtherUser(const std::function<bool()>& body)
{
    if (::geteuid() != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The groups must go first, since after setuid the child no longer has the privilege to
        // change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(OtherGroupId) != 0 ||
            ::setuid(OtherUserId) != 0)
            ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace orvane::test
