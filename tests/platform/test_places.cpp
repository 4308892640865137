#include <string>

#include "platform/places.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(settingsDirectoryFor(row.xdgConfigHome, row.home), row.expected);
    }
}

} // namespace
} // namespace orvane
