/*
 * Tests reading and changing single keys of an INI file on two levels. findProfileValue and
 * withProfileValue are handed the whole text as a string, so their rules are laid down in tables
 * of content and result. readProfileString and writeProfileString work on a path; their tests get
 * a temporary folder each and check what reaches the disk: new directories, links, permissions,
 * and unchanged bytes after a refused write.
 */
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::readFileBytes;
using test::TemporaryFolder;
using test::writeFileBytes;

// Section and key names are trimmed and compared without case, and the first match wins: in the
// row with two [orvane] sections y=3 stands in the second one and is not found.
TEST(ProfileFileRead, FindsValuesByTheRulesOfSettingsFiles)
{
    struct Row
    {
        const char* name;
        // The value starts after the first equals sign, so xscale=a=b gives a=b. Blanks at both
        // ends are removed, those inside stay.
        std::string content;
        const char* section;
        const char* key;
        // std::nullopt means that the key was not found, an empty string that it is there without
        // a value; callers can tell the two apart.
        std::optional<std::string> expected;
    };
    // clang-format off
    const Row rows[] = {
        {"plain",                 "[orvane]\nxscale=2\n",                 "orvane", "xscale", "2"},
        {"names without case",    "[ORVANE]\nXScale=2\n",                 "orvane", "xSCALE", "2"},
        {"blanks around value",   "[orvane]\nxscale= \t1.500E+01 \t\n",   "orvane", "xscale", "1.500E+01"},
        {"blanks around names",   "  [ orvane ]  \n  xscale  =7\n",       "orvane", "xscale", "7"},
        {"inner blanks kept",     "[orvane]\nxscale=1 .5\n",              "orvane", "xscale", "1 .5"},
        {"empty value",           "[orvane]\nxscale=\n",                  "orvane", "xscale", ""},
        {"equals in value",       "[orvane]\nxscale=a=b\n",               "orvane", "xscale", "a=b"},
        {"CR LF endings",         "[orvane]\r\nxscale=2\r\nyscale=3\r\n", "orvane", "yscale", "3"},
        {"CR endings",            "[orvane]\rxscale=2\ryscale=3\r",       "orvane", "yscale", "3"},
        {"mixed endings",         "[orvane]\rxscale=2\nyscale=3\r\n",    "orvane", "xscale", "2"},
        {"no final line break",   "[orvane]\nxscale=2",                   "orvane", "xscale", "2"},
        {"byte-order mark",       "\xEF\xBB\xBF[orvane]\nxscale=2\n",     "orvane", "xscale", "2"},
        {"first of two keys",     "[orvane]\nxscale=1\nxscale=2\n",       "orvane", "xscale", "1"},
        {"first of two sections", "[orvane]\nx=1\n[orvane]\nx=2\ny=3\n",  "orvane", "y",      std::nullopt},
        {"key in other section",  "[other]\nxscale=2\n[orvane]\n",        "orvane", "xscale", std::nullopt},
        {"key before a section",  "xscale=2\n[orvane]\n",                 "orvane", "xscale", std::nullopt},
        {"commented out",         "[orvane]\n;xscale=2\n  ; xscale=3\n",  "orvane", "xscale", std::nullopt},
        {"missing section",       "[other]\nxscale=2\n",                  "orvane", "xscale", std::nullopt},
        {"prefix of a section",   "[orvane2]\nxscale=2\n",                "orvane", "xscale", std::nullopt},
        {"empty content",         "",                                     "orvane", "xscale", std::nullopt},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(findProfileValue(row.content, row.section, row.key), row.expected);
    }
}

// An existing key's line is rewritten with the key as passed in: XSCALE = 2 becomes xscale=3. A
// new key goes after the last line of its section that is not blank, so blank lines before the
// next section stay where they are. A missing section is added at the end, with a blank line
// before it unless the file is empty.
TEST(ProfileFileWrite, ChangesOneLineAndKeepsEveryOtherByteForByte)
{
    struct Row
    {
        const char* name;
        std::string before;
        const char* key;
        const char* value;
        // New lines take up the endings already there: CR LF in a CR LF file, CR for a key added
        // after a line that ends in CR alone. The blank line before a new section is the delicate
        // case: after b=2 and a CR, a lone LF would merge with that CR into one line ending and
        // the blank line would be lost, so it ends in CR instead.
        std::string after;
    };
    // clang-format off
    const Row rows[] = {
        {"empty file gets the section", "", "xscale", " 1.500E+00",
         "[orvane]\nxscale= 1.500E+00\n"},
        {"existing key replaced, others kept",
         "; settings\n[other]\nfoo = Bar\n[ORVANE]\nXSCALE = 2  \nnangval= 37\n\n[last]\nz=1\n",
         "xscale", "3",
         "; settings\n[other]\nfoo = Bar\n[ORVANE]\nxscale=3\nnangval= 37\n\n[last]\nz=1\n"},
        {"new key after the section's last line",
         "[orvane]\nxscale=2\n\n\n[last]\nz=1\n", "nangval", " 19",
         "[orvane]\nxscale=2\nnangval= 19\n\n\n[last]\nz=1\n"},
        {"new key in an empty section", "[orvane]\n[last]\n", "xoffset", "0",
         "[orvane]\nxoffset=0\n[last]\n"},
        {"new key in a last line without line break", "[orvane]\nxscale=2", "yscale", "1.0",
         "[orvane]\nxscale=2\nyscale=1.0\n"},
        {"replaced last line keeps having no line break", "[orvane]\nxscale=2", "xscale", "4",
         "[orvane]\nxscale=4"},
        {"new section at the end, after a blank line", "[other]\nfoo=1", "xscale", "1.0",
         "[other]\nfoo=1\n\n[orvane]\nxscale=1.0\n"},
        {"CR LF kept, and used for new lines", "[orvane]\r\nxscale=2\r\n; end\r\n", "yscale", "5",
         "[orvane]\r\nxscale=2\r\n; end\r\nyscale=5\r\n"},
        {"only the first of two keys replaced", "[orvane]\nxscale=1\nxscale=2\n", "xscale", "9",
         "[orvane]\nxscale=9\nxscale=2\n"},
        {"a commented key is not the key", "[orvane]\n;xscale=1\n", "xscale", "9",
         "[orvane]\n;xscale=1\nxscale=9\n"},
        // A carriage return alone ends a line: once it swallowed the line after it.
        {"new key after a last line ending in a carriage return", "[orvane]\nxscale=2\r",
         "nangval", " 19", "[orvane]\nxscale=2\rnangval= 19\r"},
        {"new section after a last line ending in a carriage return", "[a]\r\nb=2\r", "xscale",
         "1.0", "[a]\r\nb=2\r\r\n[orvane]\r\nxscale=1.0\r\n"},
        // Found by fuzzing: the blank line's LF joined the CR before it into one line ending.
        {"new section after a CR in a file of LF", "[a]\nb=2\r", "xscale", "1.0",
         "[a]\nb=2\r\r[orvane]\nxscale=1.0\n"},
        {"CR alone kept, and used for new lines", "[orvane]\rxscale=2\r; end\r", "yscale", "5",
         "[orvane]\rxscale=2\r; end\ryscale=5\r"},
        {"CR alone: the key on its own line is replaced", "[orvane]\rxscale=2\ryscale=1\r",
         "yscale", "5", "[orvane]\rxscale=2\ryscale=5\r"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(withProfileValue(row.before, "orvane", row.key, row.value), row.after);
    }
}

class ProfileFileOnDisk : public ::testing::Test
{
protected:
    TemporaryFolder m_dir;
    std::filesystem::path m_file = m_dir.path() / "ORVANE.INI";

    // Names of the entries of the directory, so a leftover temporary file shows.
    std::vector<std::string> entries(const std::filesystem::path& directory) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives the entries in no fixed order; sorted names can be compared
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ProfileFileOnDisk, WritesCreateTheDirectoryAndReadBack)
{
    // The config directory does not exist yet. Reading then gives no value rather than an error,
    // and the first write creates both directory and file.
    const std::filesystem::path file = m_dir.path() / "config" / "ORVANE.INI";
    EXPECT_EQ(readProfileString(file, "orvane", "xscale"), std::nullopt);
    ASSERT_TRUE(writeProfileString(file, "orvane", "xscale", " 1.500E+00"));
    ASSERT_TRUE(writeProfileString(file, "orvane", "nangval", " 37"));
    EXPECT_EQ(readProfileString(file, "orvane", "xscale"), "1.500E+00");
    EXPECT_EQ(readFileBytes(file), "[orvane]\nxscale= 1.500E+00\nnangval= 37\n");
    EXPECT_EQ(entries(file.parent_path()), std::vector<std::string>{"ORVANE.INI"});
}

TEST_F(ProfileFileOnDisk, KeepsPermissionsAndWritesThroughALink)
{
    namespace fs = std::filesystem;
    const fs::path real = m_dir.path() / "real.ini";
    writeFileBytes(real, "[orvane]\nxscale=2\n");
    // Narrower than what a new file usually gets, so a replacement that did not take over the
    // permissions would show in the last check.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, m_file);

    // The name passed is the link. Renaming a finished file onto the link itself would put a plain
    // file in its place and leave real.ini at xscale=2.
    ASSERT_TRUE(writeProfileString(m_file, "orvane", "xscale", "3"));
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_EQ(readFileBytes(real), "[orvane]\nxscale=3\n");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProfileFileOnDisk, AFailedWriteLeavesNothingBehind)
{
    // A directory where the file should be: the finished new content cannot replace it.
    std::filesystem::create_directory(m_file);
    EXPECT_FALSE(writeProfileString(m_file, "orvane", "xscale", "2"));
    // Only the directory made above may be listed; a temporary file left from the failed
    // replacement would add a name.
    EXPECT_EQ(entries(m_dir.path()), std::vector<std::string>{"ORVANE.INI"});

    // A file where the directory should be: nothing can be created.
    const std::filesystem::path blocker = m_dir.path() / "blocker";
    writeFileBytes(blocker, "x");
    EXPECT_FALSE(writeProfileString(blocker / "ORVANE.INI", "orvane", "xscale", "2"));
    EXPECT_EQ(readFileBytes(blocker), "x");
}

TEST_F(ProfileFileOnDisk, RefusesTextsThatWouldNotStayOnTheirLine)
{
    writeFileBytes(m_file, "[orvane]\nxscale=2\n");
    // Several of these texts would change the meaning of the file when read back: a line break
    // followed by [other] would start a new section, x=y would be split at its equals sign, and ;x
    // would be a comment.
    struct Row
    {
        const char* name;
        std::string section;
        std::string key;
        // A std::string rather than a const char*, because the row with the NUL has to give its
        // length of 3; a C string would end after the 1.
        std::string value;
    };
    const Row rows[] = {
        {"line break in value", "orvane", "xscale", "1\n[other]"},
        {"carriage return in value", "orvane", "xscale", "1\rx"},
        {"NUL in value", "orvane", "xscale", std::string("1\0x", 3)},
        {"equals in key", "orvane", "x=y", "1"},
        {"comment key", "orvane", ";x", "1"},
        {"empty key", "orvane", " ", "1"},
        {"bracket in section", "orv]ane", "xscale", "1"},
        {"empty section", "", "xscale", "1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(writeProfileString(m_file, row.section, row.key, row.value));
        EXPECT_EQ(readFileBytes(m_file), "[orvane]\nxscale=2\n");
    }
}

} // namespace
} // namespace orvane
