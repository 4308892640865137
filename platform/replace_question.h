#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "message_box.h"

namespace orvane {

// What the user said to replacing the existing files a save would write.
enum class ReplaceAnswer
{
    Replace,     // every file that exists may be replaced (or none exists)
    ChooseAgain, // No: the user wants another name
    Stop,        // Cancel: nothing is written
};

// Asks owner about each of targets that exists (saveTargetExists), in order, with
// question(target) under caption, Yes, No and Cancel with Cancel the default; stops at the first
// answer that is not Yes.
ReplaceAnswer askToReplace(MessageOwner& owner, std::span<const std::string> targets,
                           const std::function<std::string(const std::string&)>& question,
                           std::string_view caption);

} // namespace orvane
