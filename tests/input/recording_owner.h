#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"

namespace orvane::test {

// One message box as shown.
struct ShownMessage
{
    std::string text;
    std::string caption;
    MessageStyle style;

    bool operator==(const ShownMessage&) const = default;
};

// An owner of message boxes that records them and answers from a queue (OK, or Yes for a
// question, once the queue is empty).
class RecordingOwner : public MessageOwner
{
public:
    MessageAnswer messageBox(std::string_view text, std::string_view caption,
                             MessageStyle style) override
    {
        shown.push_back(ShownMessage{std::string(text), std::string(caption), style});
        if (!answers.empty()) {
            const MessageAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return style == MessageStyle::Ok || style == MessageStyle::OkExclamation
                   ? MessageAnswer::Ok
                   : MessageAnswer::Yes;
    }

    std::vector<ShownMessage> shown;
    std::deque<MessageAnswer> answers;
};

} // namespace orvane::test
