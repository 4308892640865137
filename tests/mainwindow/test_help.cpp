/*
 * Checks where the programs look for their help file, what two help dialogs contain, and whether
 * the help page and desktop entries hold what the programs need. The path tests work on strings,
 * and the search test supplies its own file check, so no help file has to exist for them. The
 * dialog tests share two helpers: one lists the static texts from top to bottom, the other checks
 * the geometry and uses the first to count controls. The last tests read files from the docs
 * directory and search their raw text, so wording and line breaks there matter.
 */
#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mainwindow/help_path.h"
#include "resources/help_dialogs.h"
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The program's file name is replaced by orvane.hlp behind the last slash, backslash or colon, and
// a path with none of these gives the bare name. When the result would be too long, the name
// becomes "?" and the directory is kept whole.
TEST(HelpPath, DirectoryOfTheProgramFile)
{
    // The longest directory that still takes the file name: 115 + 10 = 125 characters. One
    // character more, as in dir116, tips the result over to "?".
    const std::string dir115 = "/" + std::string(113, 'd') + "/"; // 115 characters
    const std::string dir116 = "/" + std::string(114, 'd') + "/"; // 116 characters
    const std::string dir200 = "/" + std::string(100, 'a') + "/" + std::string(97, 'b') + "/";
    struct Row
    {
        const char* name;
        std::string program;
        std::string expected;
    };
    // clang-format off
    const std::vector<Row> rows{
        {"installed program",          "/opt/orvane/bin/orvane8a",  "/opt/orvane/bin/orvane.hlp"},
        {"build tree",                 "/home/u/build/app/orvane7p", "/home/u/build/app/orvane.hlp"},
        {"drive and backslashes",      "D:\\APPS\\ORVANE.EXE",      "D:\\APPS\\orvane.hlp"},
        {"drive letter only",          "C:ORVANE.EXE",              "C:orvane.hlp"},
        {"last separator wins",        "/opt/a\\b/c:d/prog",        "/opt/a\\b/c:d/orvane.hlp"},
        {"program in the root",        "/orvane8a",                 "/orvane.hlp"},
        {"no separator at all",        "orvane8a",                  "orvane.hlp"},
        {"empty path",                 "",                          "orvane.hlp"},
        {"directory of 115 fits",      dir115 + "orvane8a",         dir115 + "orvane.hlp"},
        {"directory of 116 does not",  dir116 + "orvane8a",         dir116 + "?"},
        {"long path is never cut",     dir200 + "orvane8a",         dir200 + "?"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(helpFilePathFor(row.program), row.expected);
    }
    // Ties the boundary rows to the constant: 125 + 3 = 128. If MaxHelpPathLength changes, this
    // fails, and the lengths 115 and 116 have to move with it.
    EXPECT_EQ((dir115 + "orvane.hlp").size() + 3, MaxHelpPathLength);
}

// findHelpFile tries the directory of the program, then share/orvane beside that directory. When
// neither place has the file it returns the first one, so the caller still gets a path to report
// or to try.
TEST(HelpPath, BesideTheProgramFirstThenTheInstalledPlace)
{
    const std::string dir116 = std::string("/").append(114, 'd').append("/");
    struct Row
    {
        const char* name;
        std::string program;
        // A path counts as a file if its exact spelling is in this set, so a candidate that still
        // contained ".." would miss /usr/share/orvane/orvane.hlp.
        std::set<std::string> files; // the paths that are there
        std::string expected;
    };
    // clang-format off
    const std::vector<Row> rows{
        {"beside the program",       "/opt/o/bin/orvane8a", {"/opt/o/bin/orvane.hlp", "/opt/o/share/orvane/orvane.hlp"},
                                     "/opt/o/bin/orvane.hlp"},
        {"installed under a prefix", "/usr/bin/orvane8a",   {"/usr/share/orvane/orvane.hlp"},
                                     "/usr/share/orvane/orvane.hlp"},
        {"nowhere: the first place", "/usr/bin/orvane7p",   {},
                                     "/usr/bin/orvane.hlp"},
        {"only the parent folder",   "/usr/bin/orvane7p",   {"/usr/orvane.hlp", "/usr/share/orvane.hlp"},
                                     "/usr/bin/orvane.hlp"},
        {"program in the root",      "/orvane8a",           {"/share/orvane/orvane.hlp"},
                                     "/share/orvane/orvane.hlp"},
        {"no directory: never cwd",  "orvane8a",            {"../share/orvane/orvane.hlp", "share/orvane/orvane.hlp"},
                                     "orvane.hlp"},
        {"too long stays unopenable", dir116 + "orvane8a",  {dir116 + "../share/orvane/orvane.hlp", "/share/orvane/orvane.hlp"},
                                     dir116 + "?"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> asked;
        // Stands in for the file system and notes each path asked for, so that the number of
        // lookups can be checked after the call.
        const auto isFile = [&](const std::string& path) {
            asked.push_back(path);
            return row.files.count(path) > 0;
        };
        EXPECT_EQ(findHelpFile(row.program, isFile), row.expected);
        // A third place to look would fail here even if the path returned were right.
        EXPECT_LE(asked.size(), 2U);
    }
}

// The texts of the static controls of a template, top to bottom.
std::vector<std::string> staticTexts(const DialogTemplate& dialog)
{
    std::vector<ControlTemplate> statics;
    for (const ControlTemplate& control : dialog.controls)
        if (control.kind == ControlKind::Static)
            statics.push_back(control);
    // Controls at the same height keep their order in the template, so the result does not depend
    // on how the sort treats ties.
    std::stable_sort(statics.begin(), statics.end(),
                     [](const ControlTemplate& a, const ControlTemplate& b) { return a.y < b.y; });
    std::vector<std::string> texts;
    for (const ControlTemplate& control : statics)
        texts.emplace_back(control.text);
    return texts;
}

// Every control lies inside the dialog, no two controls overlap, and there is one OK button,
// the default one, centred.
void expectSoundLayout(const DialogTemplate& dialog)
{
    int okButtons = 0;
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
        const ControlTemplate& a = dialog.controls[i];
        SCOPED_TRACE(std::string(a.text));
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + a.width, dialog.width);
        EXPECT_LE(a.y + a.height, dialog.height);
        // Starting at i + 1 compares each pair once and keeps a control from being compared with
        // itself, which would be reported as an overlap.
        for (std::size_t j = i + 1; j < dialog.controls.size(); ++j) {
            const ControlTemplate& b = dialog.controls[j];
            // Two rectangles are apart if one ends at or before the start of the other along x or
            // y. Touching edges are allowed: x 10 with width 20 next to x 30 gives 30 <= 30.
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x ||
                               a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << "overlaps " << b.text;
        }
        if (a.id == IdOk) {
            ++okButtons;
            EXPECT_EQ(a.kind, ControlKind::DefaultPushButton);
            EXPECT_EQ(a.text, "&OK");
            // Compares twice the centre of the button with the dialog width, which avoids halves.
            // A difference of 1 is allowed for odd widths: a button of 31 in a dialog of 100 at x
            // 34 gives 68 + 31 - 100 = -1.
            EXPECT_LE(std::abs(2 * a.x + a.width - dialog.width), 1);
        }
    }
    EXPECT_EQ(okButtons, 1);
    // A control of any other kind would make the two counts differ.
    EXPECT_EQ(dialog.controls.size(), staticTexts(dialog).size() + 1) << "only texts and OK";
}

TEST(HelpDialogs, StartupInformation)
{
    EXPECT_EQ(StartupDialog.name, "STARTUP");
    EXPECT_EQ(StartupDialog.caption, "Orvane Startup Information");
    // Compared character by character, ampersands and double blanks included, so a change of
    // wording in the template has to be made here too.
    const std::vector<std::string> expected{
        "Before &Running Orvane, you must choose",
        "a mode via the &Mode menu item.  Default",
        "parameters are available for all  four modes",
        "so you can choose any one of them and",
        "simply select OK, and then select &Run",
        "to initiate a sample run.",
        "However, before you start a run you must be sure",
        "sure that files TALVEXW.DLL and ORVANE.HLP",
        "are in the same diretory as ORVANE.EXE, or in",
        "your main WINDOWS directory.",
    };
    EXPECT_EQ(staticTexts(StartupDialog), expected);
    expectSoundLayout(StartupDialog);

    // A gap between the two paragraphs: wider than the steps between the other lines.
    std::vector<int> tops;
    for (const ControlTemplate& control : StartupDialog.controls)
        if (control.kind == ControlKind::Static)
            tops.push_back(control.y);
    std::sort(tops.begin(), tops.end());
    // Texts 0 to 5 are the first paragraph and 6 to 9 the second, so tops[6] - tops[5] is the step
    // across the gap.
    EXPECT_GT(tops[6] - tops[5], tops[1] - tops[0]);
}

TEST(HelpDialogs, AboutBox)
{
    EXPECT_EQ(AboutMieDialog.name, "ABOUT_MIE");
    EXPECT_EQ(AboutMieDialog.caption, "About Orvane");
    const std::vector<std::string> texts = staticTexts(AboutMieDialog);
    // Fatal on a mismatch, because the checks below index the three texts.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find("Orvane"), std::string::npos);
    EXPECT_NE(texts[0].find("Mie scattering"), std::string::npos);
    EXPECT_EQ(texts[1], AboutPlatformLine);
#if defined(__linux__)
    EXPECT_NE(AboutPlatformLine.find("Linux"), std::string::npos);
#endif
    EXPECT_EQ(texts[1].find("Windows 3"), std::string::npos);
    EXPECT_NE(texts[2].find("published"), std::string::npos);
    expectSoundLayout(AboutMieDialog);
}

TEST(HelpDialogs, FoundByNameWithoutRegardToCase)
{
    // Addresses are compared, so the lookup must hand back the shared template itself and not a
    // copy.
    EXPECT_EQ(findHelpDialog("startup"), &StartupDialog);
    EXPECT_EQ(findHelpDialog("About_Mie"), &AboutMieDialog);
    EXPECT_EQ(findHelpDialog("ABOUT_MIE"), &AboutMieDialog);
    // The whole name has to match: a leading part finds nothing, and neither does an empty name.
    EXPECT_EQ(findHelpDialog("about"), nullptr);
    EXPECT_EQ(findHelpDialog(""), nullptr);
}

std::string readDoc(const char* name)
{
    return test::readFileBytes(std::filesystem::path(ORVANE_DOCS_DIR) / name);
}

// The help viewer opens the file at its start; every link inside it must lead somewhere.
TEST(HelpFile, EveryLinkHasItsAnchor)
{
    const std::string html = readDoc("orvane.hlp");
    ASSERT_FALSE(html.empty());
    EXPECT_NE(html.find("<title>Orvane Help</title>"), std::string::npos);

    std::set<std::string> anchors;
    // Sees an anchor only if name is its first attribute, after one blank and in double quotes.
    // Links to an anchor written another way would be reported as leading nowhere.
    const std::regex anchor(R"re(<a name="([^"]+)")re");
    // The iterators refer to html and to the regex, so both have to be named objects that outlive
    // the loop.
    for (auto it = std::sregex_iterator(html.begin(), html.end(), anchor);
         it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(anchors.insert((*it)[1]).second) << "anchor twice: " << (*it)[1];
    ASSERT_GE(anchors.size(), 10u);

    // Unlike the anchor pattern this one accepts an empty value, so href="" is found and stopped
    // below instead of being passed over.
    const std::regex link(R"re(href="([^"]*)")re");
    int links = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link);
         it != std::sregex_iterator(); ++it, ++links) {
        const std::string target = (*it)[1];
        ASSERT_FALSE(target.empty());
        EXPECT_EQ(target[0], '#') << "links stay inside the help file: " << target;
        // The anchors were collected without the "#", so it is dropped before the lookup.
        EXPECT_TRUE(anchors.count(target.substr(1))) << "no anchor for " << target;
    }
    // One anchor may be without a link, so ten anchors need at least nine links. The totals are
    // compared, not which anchor is linked.
    EXPECT_GE(links, static_cast<int>(anchors.size()) - 1);

    // The messages the help quotes are the program's own, word for word (HTML reads a line
    // break as a blank).
    const std::string text = std::regex_replace(html, std::regex(R"(\s+)"), " ");
    // Apart from white space the markup is searched as it stands, so a tag or an entity inside a
    // quoted message would break the match.
    for (const char* message :
         {"You Must select a MODE before running!", "Not enough sizes available for drawing graphs",
          "Bad or missing data in ORVANE.INI - all data ignored!",
          "Phase function values are normalized such that their integral "
          "over solid angle is 1.0."})
        EXPECT_NE(text.find(message), std::string::npos) << message;
}

TEST(HelpFile, DesktopEntriesStartThePrograms)
{
    for (const char* program : {"orvane8a", "orvane7p"}) {
        SCOPED_TRACE(program);
        const std::string entry = readDoc((std::string(program) + ".desktop").c_str());
        // Searching backwards from position 0 can match only at the very start, so the section
        // header must be the first line of the file.
        EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
        // The line breaks on both sides demand the complete line: a directory before the program
        // name or an argument behind it would not match.
        EXPECT_NE(entry.find("\nExec=" + std::string(program) + "\n"), std::string::npos);
        EXPECT_NE(entry.find("\nIcon=orvane\n"), std::string::npos);
        EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    }
    // The desktop entries name the icon without an extension, and this is the picture of that
    // name.
    EXPECT_NE(readDoc("orvane.svg").find("<svg"), std::string::npos);
}

} // namespace
} // namespace orvane
