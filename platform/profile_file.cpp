#include "profile_file.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/names.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace orvane {

namespace {

// One line of a settings file: its text without the line ending, and the ending itself
// ("\n", "\r\n", or empty for a last line without one).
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
        const std::size_t newline = content.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? content.size() : newline + 1;
        std::string_view whole = content.substr(start, end - start);
        std::size_t textLength = whole.size();
        if (textLength > 0 && whole[textLength - 1] == '\n')
            --textLength;
        if (textLength > 0 && whole[textLength - 1] == '\r')
            --textLength;
        lines.push_back(Line{whole.substr(0, textLength), whole.substr(textLength)});
        start = end;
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

std::optional<std::string> readWholeFile(const std::filesystem::path& file, bool& exists)
{
    std::error_code error;
    exists = std::filesystem::exists(file, error);
    if (!exists)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(content).str();
}

bool syncToDisk(std::FILE* file)
{
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return ::fsync(::fileno(file)) == 0;
#endif
}

// Writes content to a new file beside target and moves it over target once complete.
bool replaceFile(const std::filesystem::path& target, std::string_view content, bool existed)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path directory = target.parent_path();
    if (!directory.empty() && !fs::exists(directory, error)) {
        fs::create_directories(directory, error);
        if (error)
            return false;
    }

    std::random_device seed;
    std::mt19937 random(seed());
    fs::path temporary;
    std::FILE* out = nullptr;
    for (int attempt = 0; attempt < 16 && out == nullptr; ++attempt) {
        temporary = target;
        temporary += ".tmp" + std::to_string(random() % 1000000u);
        // "x": fails when the name is taken, so nothing of anyone else's is overwritten.
        out = std::fopen(temporary.string().c_str(), "wbx");
    }
    if (out == nullptr)
        return false;

    bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    written = std::fflush(out) == 0 && written;
    // On the disk before it takes the old file's name, so a crash cannot leave an empty file.
    written = syncToDisk(out) && written;
    written = std::fclose(out) == 0 && written;
    if (written && existed) {
        const fs::perms permissions = fs::status(target, error).permissions();
        if (!error)
            fs::permissions(temporary, permissions, error);
    }
    if (written) {
        fs::rename(temporary, target, error);
        written = !error;
    }
    if (!written)
        fs::remove(temporary, error);
    return written;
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
    // New lines end as the file's first line does, so a file kept with CR LF stays so.
    const std::string_view newEnding =
        !lines.empty() && lines.front().ending == "\r\n" ? std::string_view("\r\n") : "\n";
    const std::string keyLine = std::string(key) + "=" + std::string(value);

    std::string result;
    result.reserve(content.size() + keyLine.size() + section.size() + 8);
    auto append = [&](const Line& line) {
        result += line.text;
        result += line.ending;
    };
    // A line that gets a successor must end in a line break. A last line may lack one, or end
    // in a carriage return alone, which the line feed completes: "x=2\r" followed by "y=3"
    // would read as the one line "x=2\ry=3".
    auto appendEnded = [&](const Line& line) {
        result += line.text;
        if (line.ending.empty())
            result += newEnding;
        else if (line.ending == "\r")
            result += "\r\n";
        else
            result += line.ending;
    };

    if (where.section == Location::None) {
        for (const Line& line : lines)
            appendEnded(line);
        if (!lines.empty() && !trimmed(lines.back().text).empty())
            result += newEnding;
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

std::optional<std::string> readProfileString(const std::filesystem::path& file,
                                             std::string_view section, std::string_view key)
{
    bool exists = false;
    const std::optional<std::string> content = readWholeFile(file, exists);
    if (!content)
        return std::nullopt;
    return findProfileValue(*content, section, key);
}

bool writeProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value)
{
    if (file.empty())
        return false;
    const std::string_view name = trimmed(section);
    const std::string_view keyName = trimmed(key);
    if (name.empty() || keyName.empty() || !fitsOneLine(section) || !fitsOneLine(key) ||
        !fitsOneLine(value) || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || keyName.front() == ';' ||
        keyName.front() == '[') {
        return false;
    }

    std::error_code error;
    std::filesystem::path target = file;
    if (std::filesystem::is_symlink(target, error)) {
        // Replace the file the link points to, not the link.
        target = std::filesystem::weakly_canonical(target, error);
        if (error)
            return false;
    }
    bool exists = false;
    const std::optional<std::string> content = readWholeFile(target, exists);
    if (exists && !content)
        return false;
    const std::string updated = withProfileValue(content.value_or(""), name, keyName, value);
    return replaceFile(target, updated, exists);
}

} // namespace orvane
