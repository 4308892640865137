#include "profile_file.h"

#include <system_error>
#include <vector>

#include "platform/file_replace.h"
#include "platform/names.h"

namespace orvane {

namespace {

// One line of a settings file: its text without the line ending, and the ending itself
// ("\n", "\r\n", "\r", or empty for a last line without one).
struct Line
{
    std::string_view text;
    std::string_view ending;
};

std::vector<Line> splitLines(std::string_view content)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t stop = content.find_first_of("\r\n", start);
        if (stop == std::string_view::npos) {
            lines.push_back(Line{content.substr(start), {}});
            break;
        }
        const std::size_t endingLength =
            content[stop] == '\r' && stop + 1 < content.size() && content[stop + 1] == '\n' ? 2 : 1;
        lines.push_back(
            Line{content.substr(start, stop - start), content.substr(stop, endingLength)});
        start = stop + endingLength;
    }
    return lines;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A UTF-8 byte-order mark some editors put at the head of a text file.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// What one line means: a section line (with its name), a key line (with key and value), or
// anything else (comment, blank, stray text).
struct ParsedLine
{
    enum class Kind
    {
        Other,
        Section,
        Key,
    };
    Kind kind = Kind::Other;
    std::string_view name; // section name or key
    std::string_view value;
};

ParsedLine parseLine(std::string_view text, bool first)
{
    if (first && text.starts_with(ByteOrderMark))
        text.remove_prefix(ByteOrderMark.size());
    text = trimmed(text);
    if (text.empty() || text.front() == ';')
        return {};
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            return {};
        return ParsedLine{ParsedLine::Kind::Section, trimmed(text.substr(1, close - 1)), {}};
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return {};
    return ParsedLine{ParsedLine::Kind::Key, trimmed(text.substr(0, equals)),
                      trimmed(text.substr(equals + 1))};
}

// Where section and key stand among the lines; npos for what is missing. lastContent is the
// last non-blank line of the section (the section line itself when it has none).
struct Location
{
    static constexpr std::size_t None = static_cast<std::size_t>(-1);
    std::size_t section = None;
    std::size_t key = None;
    std::size_t lastContent = None;
};

Location locate(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    Location where;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = parseLine(lines[i].text, i == 0);
        if (parsed.kind == ParsedLine::Kind::Section) {
            if (inSection)
                break;
            if (where.section == Location::None && sameNameIgnoringCase(parsed.name, section)) {
                inSection = true;
                where.section = i;
                where.lastContent = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!trimmed(lines[i].text).empty())
            where.lastContent = i;
        if (parsed.kind == ParsedLine::Kind::Key && where.key == Location::None &&
            sameNameIgnoringCase(parsed.name, key)) {
            where.key = i;
        }
    }
    return where;
}

bool fitsOneLine(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool validEntry(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view name = trimmed(section);
    const std::string_view keyName = trimmed(key);
    return !name.empty() && !keyName.empty() && fitsOneLine(section) && fitsOneLine(key) &&
           fitsOneLine(value) && section.find(']') == std::string_view::npos &&
           key.find('=') == std::string_view::npos && keyName.front() != ';' &&
           keyName.front() != '[';
}

} // namespace

std::optional<std::string> findProfileValue(std::string_view content, std::string_view section,
                                            std::string_view key)
{
    const std::vector<Line> lines = splitLines(content);
    const Location where = locate(lines, section, key);
    if (where.key == Location::None)
        return std::nullopt;
    return std::string(parseLine(lines[where.key].text, where.key == 0).value);
}

std::string withProfileValue(std::string_view content, std::string_view section,
                             std::string_view key, std::string_view value)
{
    const std::vector<Line> lines = splitLines(content);
    const Location where = locate(lines, section, key);
    // New lines end as the file's first line does, so a file kept with CR LF (or CR) stays so.
    const std::string_view newEnding =
        !lines.empty() && !lines.front().ending.empty() ? lines.front().ending : "\n";
    const std::string keyLine = std::string(key) + "=" + std::string(value);

    std::string result;
    result.reserve(content.size() + keyLine.size() + section.size() + 8);
    auto append = [&](const Line& line) {
        result += line.text;
        result += line.ending;
    };
    // A line that gets a successor must end in a line break; a last line may lack one.
    auto appendEnded = [&](const Line& line) {
        result += line.text;
        result += line.ending.empty() ? newEnding : line.ending;
    };

    if (where.section == Location::None) {
        for (const Line& line : lines)
            appendEnded(line);
        // A blank line before the section; after a carriage return alone, a line feed would
        // only complete that line's ending.
        if (!lines.empty() && !trimmed(lines.back().text).empty())
            result += lines.back().ending == "\r" && newEnding == "\n" ? "\r" : newEnding;
        result += '[';
        result += section;
        result += ']';
        result += newEnding;
        result += keyLine;
        result += newEnding;
        return result;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == where.key) {
            result += keyLine;
            result += lines[i].ending;
        } else if (where.key == Location::None && i == where.lastContent) {
            appendEnded(lines[i]);
            result += keyLine;
            result += lines[i].ending.empty() ? newEnding : lines[i].ending;
        } else {
            append(lines[i]);
        }
    }
    return result;
}

ProfileFileContent readProfileFile(const std::filesystem::path& file)
{
    if (file.empty())
        return {};
    SmallFileRead read = readSmallFile(file, MaxProfileFileSize);
    switch (read.outcome) {
    case SmallFileRead::Outcome::Read:
        return {ProfileFileContent::State::Read, std::move(read.content)};
    case SmallFileRead::Outcome::TooLarge:
        return {ProfileFileContent::State::TooLarge, {}};
    case SmallFileRead::Outcome::Missing:
        return {ProfileFileContent::State::Missing, {}};
    default:
        return {ProfileFileContent::State::Unusable, {}};
    }
}

std::optional<std::string> readProfileString(const std::filesystem::path& file,
                                             std::string_view section, std::string_view key)
{
    const ProfileFileContent content = readProfileFile(file);
    if (content.state != ProfileFileContent::State::Read)
        return std::nullopt;
    return findProfileValue(content.content, section, key);
}

bool writeProfileStrings(const std::filesystem::path& file, std::string_view section,
                         std::span<const ProfileEntry> entries)
{
    if (file.empty())
        return false;
    for (const ProfileEntry& entry : entries)
        if (!validEntry(section, entry.key, entry.value))
            return false;
    // What cannot be read whole is not replaced: its other lines would be lost.
    ProfileFileContent existing = readProfileFile(file);
    if (existing.state != ProfileFileContent::State::Read &&
        existing.state != ProfileFileContent::State::Missing)
        return false;
    std::string updated = std::move(existing.content);
    for (const ProfileEntry& entry : entries)
        updated = withProfileValue(updated, trimmed(section), trimmed(entry.key), entry.value);

    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path directory = file.parent_path();
    if (!directory.empty() && !fs::exists(directory, error)) {
        fs::create_directories(directory, error);
        if (error)
            return false;
    }
    std::string reason;
    return replaceFileContent(file, updated, reason);
}

bool writeProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value)
{
    const ProfileEntry entry{key, value};
    return writeProfileStrings(file, section, std::span<const ProfileEntry>(&entry, 1));
}

} // namespace orvane
