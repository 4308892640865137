#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace orvane {

// Captions of the main window's own messages about its files.
inline constexpr std::string_view ResultsFileCaption = "Results File Error";
inline constexpr std::string_view SaveFailedCaption = "Save Failed!";

// A reason as the start of a sentence: "cannot write x: No space left" -> "Cannot write x: ...".
inline std::string sentence(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace orvane
