#pragma once

#include <functional>
#include <optional>

#include <sys/types.h>

namespace orvane::test {

// The unprivileged user the tests act as when they need a second one ("nobody").
inline constexpr uid_t OtherUserId = 65534;
inline constexpr gid_t OtherGroupId = 65534;

// Runs body in a child process as OtherUserId, without supplementary groups, and gives its
// result; nothing when this process is not root, so that no second user can be had (callers
// skip then). GoogleTest assertions in body do not count: body says pass or fail itself.
std::optional<bool> asOtherUser(const std::function<bool()>& body);

} // namespace orvane::test
