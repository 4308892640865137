// The settings file reader on any file contents: never a fault; either the five settings from
// the file (no message) or the defaults (silently, or with the problem message). Whatever was
// read is then saved into the same file and read back: the other lines of the file stay, and
// the settings come back as saved.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "input/dialog_entries.h"
#include "input/print_settings.h"
#include "input/settings_file.h"
#include "numtext/number_text.h"
#include "platform/profile_file.h"
#include "run/run_parameters.h"

namespace {

using namespace orvane;
using fuzz::printable;

struct Shown
{
    std::string text;
    std::string caption;
    MessageStyle style;
};

class RecordingOwner final : public MessageOwner
{
public:
    MessageAnswer messageBox(std::string_view text, std::string_view caption,
                             MessageStyle style) override
    {
        shown.push_back(Shown{std::string(text), std::string(caption), style});
        return MessageAnswer::Ok;
    }
    std::vector<Shown> shown;
};

constexpr std::string_view ProblemText = "Bad or missing data in ORVANE.INI - all data ignored!";
constexpr std::string_view ProblemCaption = "* ORVANE.INI PROBLEM ENCOUNTERED ! *";
constexpr const char* Keys[] = {"xscale", "xoffset", "yscale", "yoffset", "nangval"};

void writeFile(const std::filesystem::path& file, std::string_view content)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr || std::fwrite(content.data(), 1, content.size(), out) != content.size() ||
        std::fclose(out) != 0) {
        std::perror("settings file");
        std::abort();
    }
}

std::string readFile(const std::filesystem::path& file)
{
    std::string content;
    if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            content.append(buffer, got);
        std::fclose(in);
    }
    return content;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The lines of a file, each with its ending ("\n", "\r\n", "\r", or empty at the very end).
struct Line
{
    std::string_view text;
    std::string_view ending;
    bool operator==(const Line&) const = default;
};

std::vector<Line> lines(std::string_view content)
{
    std::vector<Line> result;
    for (std::size_t start = 0; start < content.size();) {
        std::size_t stop = start;
        while (stop < content.size() && content[stop] != '\r' && content[stop] != '\n')
            ++stop;
        std::size_t end = stop;
        if (end < content.size())
            end += content.compare(end, 2, "\r\n") == 0 ? std::size_t{2} : std::size_t{1};
        result.push_back(
            Line{content.substr(start, stop - start), content.substr(stop, end - stop)});
        start = end;
    }
    return result;
}

// The key of a key=value line, in lower case without blanks (and without a byte-order mark);
// empty for any other line.
std::string keyOf(std::string_view line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return {};
    std::string key(trimmed(line.substr(0, equals)));
    if (key.starts_with("\xEF\xBB\xBF"))
        key = std::string(trimmed(std::string_view(key).substr(3)));
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

std::string shortForm(float value) { return shortenExponent(formatReal(value, 12, -1)); }

// After a successful read: every value and text as the file gave them.
void checkTaken(std::string_view content, const PrintSettings& print, const RunParameters& run,
                const DialogEntries& entries)
{
    const std::pair<float, const std::string*> reals[] = {{print.xScale, &print.xScaleText},
                                                          {print.xOffset, &print.xOffsetText},
                                                          {print.yScale, &print.yScaleText},
                                                          {print.yOffset, &print.yOffsetText}};
    for (int i = 0; i < 4; ++i) {
        const auto [value, text] = reals[i];
        const std::optional<std::string> stored = findProfileValue(content, "orvane", Keys[i]);
        ORVANE_FUZZ_CHECK(stored && !stored->empty() && stored->size() <= 9 &&
                              stored->front() != '?',
                          std::string(Keys[i]) + " taken from " + printable(stored.value_or("")));
        ORVANE_FUZZ_CHECK(std::isfinite(value), Keys[i]);
        const ParsedReal parsed = parseReal(*stored);
        // A text that is not a number, or a number too large for a single, gives 0.
        const float expected = parsed.errorPosition == 0 && std::fabs(parsed.value) <= FLT_MAX
                                   ? static_cast<float>(parsed.value)
                                   : 0.0f;
        ORVANE_FUZZ_CHECK(value == expected, std::string(Keys[i]) + " from " + printable(*stored));
        ORVANE_FUZZ_CHECK(*text == shortForm(value), printable(*text));
    }
    ORVANE_FUZZ_CHECK(run.angleCount >= 0 && run.angleCount <= MaxAngles,
                      std::to_string(run.angleCount));
    ORVANE_FUZZ_CHECK(entries.angleCountText == formatCount(run.angleCount, 3),
                      printable(entries.angleCountText));
}

void checkDefaults(const PrintSettings& print, const RunParameters& run,
                   const DialogEntries& entries)
{
    const PrintSettings defaults;
    ORVANE_FUZZ_CHECK(
        print.xScale == defaults.xScale && print.xScaleText == defaults.xScaleText &&
            print.yScale == defaults.yScale && print.yScaleText == defaults.yScaleText &&
            print.xOffset == defaults.xOffset && print.xOffsetText == defaults.xOffsetText &&
            print.yOffset == defaults.yOffset && print.yOffsetText == defaults.yOffsetText,
        "a refused file changed the print settings");
    ORVANE_FUZZ_CHECK(run.angleCount == 37 && entries.angleCountText == " 37",
                      "a refused file changed the angle count");
}

// Reads the file into fresh records and checks the outcome; returns whether it was taken.
bool readAndCheck(const std::filesystem::path& file, std::string_view content, PrintSettings& print,
                  RunParameters& run, DialogEntries& entries)
{
    RecordingOwner mainWindow;
    const bool taken = readSettings(file, mainWindow, print, run, entries);
    ORVANE_FUZZ_CHECK(mainWindow.shown.size() <= 1, "more than one message");
    if (!mainWindow.shown.empty()) {
        const Shown& shown = mainWindow.shown.front();
        ORVANE_FUZZ_CHECK(shown.text == ProblemText && shown.caption == ProblemCaption &&
                              shown.style == MessageStyle::OkExclamation,
                          shown.text);
        ORVANE_FUZZ_CHECK(!taken, "the problem message after a good read");
    }
    if (taken) {
        checkTaken(content, print, run, entries);
    } else {
        checkDefaults(print, run, entries);
        if (mainWindow.shown.empty()) {
            // Silent only when the file gives no xscale at all.
            const std::optional<std::string> xScale = findProfileValue(content, "orvane", "xscale");
            ORVANE_FUZZ_CHECK(!xScale || (!xScale->empty() && xScale->front() == '?'),
                              "silent refusal with xscale " + printable(xScale.value_or("")));
        }
    }
    return taken;
}

// One write leaves every other line of the file as it was, endings included: it replaces one
// key line of the same key, inserts the new line, or appends the section with it.
void checkOneChange(std::string_view beforeContent, std::string_view afterContent,
                    const std::string& newLine)
{
    const std::vector<Line> before = lines(beforeContent);
    const std::vector<Line> after = lines(afterContent);
    const std::string shown = "writing " + printable(newLine) + " into " + printable(beforeContent);
    const std::string key = newLine.substr(0, newLine.find('='));
    // An unchanged line, except that a last line without a line ending may have gained one.
    auto kept = [&](std::size_t b, std::size_t a) {
        return before[b].text == after[a].text &&
               (before[b].ending == after[a].ending ||
                (before[b].ending.empty() && b + 1 == before.size() && !after[a].ending.empty()));
    };
    if (after.size() == before.size()) {
        std::size_t changed = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i] == after[i])
                continue;
            ++changed;
            ORVANE_FUZZ_CHECK(after[i].text == newLine && after[i].ending == before[i].ending &&
                                  keyOf(before[i].text) == key,
                              shown);
        }
        ORVANE_FUZZ_CHECK(changed <= 1, shown);
        return;
    }
    if (after.size() == before.size() + 1) {
        std::size_t inserted = 0;
        while (inserted < before.size() && kept(inserted, inserted))
            ++inserted;
        ORVANE_FUZZ_CHECK(after[inserted].text == newLine, shown);
        for (std::size_t i = inserted; i < before.size(); ++i)
            ORVANE_FUZZ_CHECK(kept(i, i + 1), shown);
        return;
    }
    // A new section at the end: [orvane] and the line, after a blank line when the file does
    // not end with one.
    ORVANE_FUZZ_CHECK(after.size() == before.size() + 2 || after.size() == before.size() + 3,
                      shown);
    for (std::size_t i = 0; i < before.size(); ++i)
        ORVANE_FUZZ_CHECK(kept(i, i), shown);
    ORVANE_FUZZ_CHECK(after[after.size() - 2].text == "[orvane]" && after.back().text == newLine,
                      shown);
    if (after.size() == before.size() + 3)
        ORVANE_FUZZ_CHECK(after[before.size()].text.empty(), shown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = fuzz::workDirectory() / "ORVANE.INI";
    writeFile(file, content);

    PrintSettings print;
    RunParameters run;
    DialogEntries entries;
    readAndCheck(file, content, print, run, entries);

    // Save what was read, as a dialog's confirmed save does: one replace that changes five lines,
    // each as a write of that one line would.
    ORVANE_FUZZ_CHECK(writeSettings(file, print, entries), "the save failed");
    const std::string saved = readFile(file);
    const std::string* texts[] = {&print.xScaleText, &print.xOffsetText, &print.yScaleText,
                                  &print.yOffsetText, &entries.angleCountText};
    std::string expected = content;
    for (int i = 0; i < 5; ++i) {
        std::string next = withProfileValue(expected, "orvane", Keys[i], *texts[i]);
        checkOneChange(expected, next, std::string(Keys[i]) + "=" + *texts[i]);
        expected = std::move(next);
    }
    ORVANE_FUZZ_CHECK(saved == expected, "the file is not what the writes make of it");
    for (int i = 0; i < 5; ++i) {
        const std::optional<std::string> stored = findProfileValue(saved, "orvane", Keys[i]);
        ORVANE_FUZZ_CHECK(stored && *stored == trimmed(*texts[i]),
                          std::string(Keys[i]) + " saved as " + printable(stored.value_or("")));
    }

    // Read back: the same settings, unless a negative value makes its text too long to read.
    PrintSettings printBack;
    RunParameters runBack;
    DialogEntries entriesBack;
    const bool takenBack = readAndCheck(file, saved, printBack, runBack, entriesBack);
    bool readable = true;
    for (int i = 0; i < 4; ++i)
        readable = readable && trimmed(*texts[i]).size() <= 9;
    ORVANE_FUZZ_CHECK(takenBack == readable,
                      "saved settings read back: " + std::to_string(takenBack));
    if (takenBack) {
        ORVANE_FUZZ_CHECK(printBack.xScaleText == shortForm(print.xScale) &&
                              printBack.xOffsetText == shortForm(print.xOffset) &&
                              printBack.yScaleText == shortForm(print.yScale) &&
                              printBack.yOffsetText == shortForm(print.yOffset),
                          "settings changed on the way through the file");
        ORVANE_FUZZ_CHECK(runBack.angleCount == run.angleCount, "angle count changed");
    }
    return 0;
}
