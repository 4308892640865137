#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace orvane {

// The four kinds of message box the program shows.
enum class MessageStyle
{
    Ok,                  // OK button, no icon
    YesNoQuestion,       // Yes and No, question icon
    YesNoCancelQuestion, // Yes, No and Cancel, question icon, Cancel the default button
    OkExclamation,       // OK button, exclamation icon
};

enum class MessageAnswer
{
    Ok,
    Yes,
    No,
    Cancel,
};

// What a box of one style offers: its buttons in the order shown, the button it starts on
// (Enter presses it; a scripted box with no answer queued takes it), and the answer of Escape
// and the close box. No escape answer keeps the box open until a button is pressed: a Yes/No
// question has no neutral answer ("No" to "Do you want to save?" would lose the results).
struct MessageButtons
{
    std::array<MessageAnswer, 3> buttons{};
    std::size_t count = 0;
    MessageAnswer defaultButton = MessageAnswer::Ok;
    std::optional<MessageAnswer> escape;

    constexpr bool offers(MessageAnswer answer) const
    {
        for (std::size_t i = 0; i < count; ++i)
            if (buttons[i] == answer)
                return true;
        return false;
    }
};

constexpr MessageButtons messageButtons(MessageStyle style)
{
    using enum MessageAnswer;
    switch (style) {
    case MessageStyle::YesNoQuestion:
        return {{Yes, No}, 2, Yes, std::nullopt};
    case MessageStyle::YesNoCancelQuestion:
        return {{Yes, No, Cancel}, 3, Cancel, Cancel};
    case MessageStyle::Ok:
    case MessageStyle::OkExclamation:
        break;
    }
    return {{Ok}, 1, Ok, Ok};
}

// Anything that can own a modal message box: a window or a dialog. The box is modal to its
// owner and returns the button pressed.
class MessageOwner
{
public:
    virtual ~MessageOwner() = default;
    virtual MessageAnswer messageBox(std::string_view text, std::string_view caption,
                                     MessageStyle style) = 0;
};

} // namespace orvane
