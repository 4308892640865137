#pragma once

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
