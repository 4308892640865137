/*
 * Checks how the settings directory and the home folder are chosen. The first test hands the two
 * environment values straight to the rule; the second changes the real environment of the process,
 * so it collects all results first, restores the variables and only then compares.
 */
#include <cstdlib>
#include <string>

#include "platform/places.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace orvane {
namespace {

TEST(Places, SettingsDirectoryFollowsTheDesktopRule)
{
    struct Row
    {
        const char* name;
        const char* xdgConfigHome;
        const char* home;
        std::string expected;
    };
    // clang-format off
    const Row rows[] = {
        {"absolute config home wins", "/cfg",  "/home/a",  "/cfg"},
        {"relative config home",      "rel",   "/home/a",  "/home/a/.config"},
        {"empty config home",         "",      "/home/a/", "/home/a/.config"},
        {"no config home",            nullptr, "/home/a",  "/home/a/.config"},
        {"nothing known",             nullptr, nullptr,    ""},
        {"empty home",                "",      "",         ""},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A relative config home is passed over just like an empty one, and the slash at the end
        // of "/home/a/" is not doubled in the result.
        EXPECT_EQ(settingsDirectoryFor(row.xdgConfigHome, row.home), row.expected);
    }
}

// With HOME and XDG_CONFIG_HOME unset the home folder comes from the user database, never "/".
TEST(Places, WithoutHomeTheUserDatabaseGivesTheSettingsDirectory)
{
    passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, because getpwuid returns static storage that a later lookup may overwrite.
    const std::string fromDatabase = entry->pw_dir;
    ASSERT_FALSE(fromDatabase.empty());

    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The values are copied because changing the environment may invalidate what getenv returned.
    // Afterwards the pointers serve only to tell an unset variable from an empty one.
    const std::string savedHome = home ? home : "";
    const std::string savedConfig = config ? config : "";
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    const std::string unsetHome = homeDirectory();
    const std::string unsetSettings = environmentSettingsDirectory();
    ::setenv("HOME", "", 1);
    const std::string emptyHome = homeDirectory();
    ::setenv("HOME", "/home/elsewhere", 1);
    const std::string givenHome = homeDirectory();
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    // Needs no else branch: the variable was unset above and has not been set since.
    if (config)
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);

    EXPECT_EQ(unsetHome, fromDatabase);
    EXPECT_EQ(emptyHome, fromDatabase);
    EXPECT_EQ(givenHome, "/home/elsewhere");
    EXPECT_EQ(unsetSettings, settingsDirectoryFor(nullptr, fromDatabase.c_str()));
}

} // namespace
} // namespace orvane
