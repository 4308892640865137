#include "settings_file.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>

#include "numtext/number_text.h"
#include "platform/profile_file.h"

namespace orvane {

namespace {

constexpr std::size_t MaxRealLength = 9;
constexpr std::int32_t MaxStoredAngles = MaxAngles;

// What the file's content gives for key, or "?" when the section or the key is missing.
std::string profileValue(std::string_view content, std::string_view key)
{
    return findProfileValue(content, SettingsSection, key).value_or("?");
}

bool badReal(std::string_view value)
{
    return value.empty() || value.size() > MaxRealLength || value.front() == '?';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An integer written correctly but too large to convert, such as 99999999999.
bool overflowingInteger(std::string_view text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    bool hex = false;
    if (!text.empty() && text.front() == '$') {
        hex = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    for (char c : text) {
        if (hex ? !isHexDigit(c) : !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

// The stored angle count, or empty when it is bad data: missing or empty, "?"-led, or an
// integer the grid cannot use (below 0, above 181, beyond 16 bits). A text that is no integer
// at all counts as 0, the request for no phase function.
std::optional<std::int16_t> storedAngleCount(std::string_view value)
{
    if (value.empty() || value.front() == '?')
        return std::nullopt;
    const ParsedCount parsed = parseCount(value);
    if (parsed.errorPosition != 0)
        return overflowingInteger(value) ? std::nullopt : std::optional<std::int16_t>(0);
    if (parsed.value < 0 || parsed.value > MaxStoredAngles)
        return std::nullopt;
    return static_cast<std::int16_t>(parsed.value);
}

// A stored real at single precision; a text that is not a number, or a value too large to be
// held in single precision, gives 0.
float storedReal(std::string_view value)
{
    const ParsedReal parsed = parseReal(value);
    if (parsed.errorPosition != 0 || !(std::fabs(parsed.value) <= FLT_MAX))
        return 0;
    // -0 is 0: the text "-0.000E+00" is one character too long to be read back after a save.
    return static_cast<float>(parsed.value) + 0.0f;
}

std::string shortForm(float value) { return shortenExponent(formatReal(value, 12, -1)); }

} // namespace

std::filesystem::path settingsFilePath(const std::filesystem::path& settingsDirectory)
{
    // No settings directory known: no file, so nothing is read and a save fails.
    if (settingsDirectory.empty())
        return {};
    return settingsDirectory / SettingsFileName;
}

bool readSettings(const std::filesystem::path& file, MessageOwner& mainWindow, PrintSettings& print,
                  RunParameters& run, DialogEntries& entries)
{
    const auto problem = [&mainWindow] {
        mainWindow.messageBox("Bad or missing data in ORVANE.INI - all data ignored!",
                              "* ORVANE.INI PROBLEM ENCOUNTERED ! *", MessageStyle::OkExclamation);
        return false;
    };
    // Read once; what is no settings file at all (missing, a folder, a FIFO) counts as none.
    const ProfileFileContent read = readProfileFile(file);
    if (read.state == ProfileFileContent::State::TooLarge)
        return problem();
    if (read.state != ProfileFileContent::State::Read)
        return false;
    const std::string xScale = profileValue(read.content, "xscale");
    if (!xScale.empty() && xScale.front() == '?')
        return false;
    const std::string xOffset = profileValue(read.content, "xoffset");
    const std::string yScale = profileValue(read.content, "yscale");
    const std::string yOffset = profileValue(read.content, "yoffset");
    const std::string angles = profileValue(read.content, "nangval");

    const std::optional<std::int16_t> angleCount = storedAngleCount(angles);
    if (badReal(xScale) || badReal(xOffset) || badReal(yScale) || badReal(yOffset) || !angleCount)
        return problem();

    print.xScale = storedReal(xScale);
    print.xScaleText = shortForm(print.xScale);
    print.xOffset = storedReal(xOffset);
    print.xOffsetText = shortForm(print.xOffset);
    print.yScale = storedReal(yScale);
    print.yScaleText = shortForm(print.yScale);
    print.yOffset = storedReal(yOffset);
    print.yOffsetText = shortForm(print.yOffset);
    run.angleCount = *angleCount;
    entries.angleCountText = formatCount(run.angleCount, 3);
    return true;
}

bool writeSettings(const std::filesystem::path& file, const PrintSettings& print,
                   const DialogEntries& entries)
{
    const std::array<ProfileEntry, 5> keys{{
        {"xscale", print.xScaleText},
        {"xoffset", print.xOffsetText},
        {"yscale", print.yScaleText},
        {"yoffset", print.yOffsetText},
        {"nangval", entries.angleCountText},
    }};
    return writeProfileStrings(file, SettingsSection, keys);
}

void confirmSaveSettings(MessageOwner& dialog, std::string_view question,
                         const std::filesystem::path& file, const PrintSettings& print,
                         const DialogEntries& entries)
{
    if (dialog.messageBox(question, "SAVE CHANGES ?", MessageStyle::YesNoQuestion) !=
        MessageAnswer::Yes) {
        return;
    }
    if (!writeSettings(file, print, entries))
        dialog.messageBox("Save Failed.", "* OOPS ! SORRY!*", MessageStyle::Ok);
}

bool checkScaleFactors(MessageOwner& dialog, const PrintSettings& print)
{
    if (print.xScale > 0 && print.yScale > 0)
        return true;
    dialog.messageBox("Negative or zero scaling factors not allowed!", " error !",
                      MessageStyle::Ok);
    return false;
}

bool checkOffsets(MessageOwner& dialog, const PrintSettings& print)
{
    if (print.xOffset >= 0 && print.yOffset >= 0)
        return true;
    dialog.messageBox("Negative offsets not allowed!", " error !", MessageStyle::Ok);
    return false;
}

} // namespace orvane
