/*
 * Asks about the existing files among a save's targets and writes nothing itself; a No or Cancel
 * for a later file outweighs each Yes before it.
 */
#include "platform/replace_question.h"

#include <filesystem>

#include "platform/file_replace.h"

namespace orvane {

ReplaceAnswer askToReplace(MessageOwner& owner, std::span<const std::string> targets,
                           const std::function<std::string(const std::string&)>& question,
                           std::string_view caption)
{
    for (const std::string& target : targets) {
        if (!saveTargetExists(std::filesystem::path(target)))
            continue;
        switch (owner.messageBox(question(target), caption, MessageStyle::YesNoCancelQuestion)) {
        case MessageAnswer::Yes:
            break;
        case MessageAnswer::No:
            return ReplaceAnswer::ChooseAgain;
        // An answer other than Yes or No counts as Cancel.
        default:
            return ReplaceAnswer::Stop;
        }
    }
    return ReplaceAnswer::Replace;
}

} // namespace orvane
