#pragma once

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

// Captions of the main window's own messages about its files.
inline constexpr std::string_view ResultsFileCaption = "Results File Error";
inline constexpr std::string_view SaveFailedCaption = "Save Failed!";
inline constexpr std::string_view ExportCaption = "Export CSV";
inline constexpr std::string_view ExportFailedCaption = "Export Failed!";
inline constexpr std::string_view NothingToExportText =
    "There are no results to export: make a run first.";
inline constexpr std::string_view RecoveredResultsCaption = "Results Recovered";

// What the user is told at start when a results file left by a session that did not end was
// moved aside.
inline std::string recoveredResultsMessage(const std::filesystem::path& kept)
{
    return "An earlier session did not end and left unsaved results in its results file.\n"
           "They are kept in " +
           kept.string() + ".";
}

// A reason as the start of a sentence: "cannot write x: No space left" -> "Cannot write x: ...".
inline std::string sentence(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace orvane
