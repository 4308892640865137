/*
 * Checks that command numbers in the two menu tables are not used twice and that a table is found
 * by its name. A table is a tree of popups, items and separators; flatten() turns it into a plain
 * list of items in menu order, which the uniqueness test groups by command. Walking a table also
 * checks its shape, since flatten() holds expectations of its own.
 */
#include <map>
#include <string>
#include <vector>

#include "resources/menus.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct FlatItem
{
    std::string path; // popup texts and the item text joined by " / "
    int command;
    bool greyed;
};

// Appends to out depth first, so the recursive calls share one list and keep the order the test
// relies on for Print before Exit.
void flatten(std::span<const MenuEntry> entries, const std::string& prefix,
             std::vector<FlatItem>& out)
{
    for (const MenuEntry& entry : entries) {
        std::string path =
            prefix.empty() ? std::string(entry.text) : prefix + " / " + std::string(entry.text);
        switch (entry.kind) {
        case MenuEntry::Kind::Popup:
            EXPECT_FALSE(entry.children.empty()) << path;
            flatten(entry.children, path, out);
            break;
        case MenuEntry::Kind::Item:
            EXPECT_TRUE(entry.children.empty()) << path;
            out.push_back({path, entry.command, entry.greyed});
            break;
        case MenuEntry::Kind::Separator:
            break;
        }
    }
}

TEST(MenuTables, CommandNumbersAreUniqueExceptPrintSharingExit)
{
    for (const MenuTable* table : {&MainMenu, &GraphMenu}) {
        SCOPED_TRACE(std::string(table->name));
        std::vector<FlatItem> items;
        flatten(table->entries, "", items);
        // The pointers hold because items is no longer changed once they are taken.
        std::map<int, std::vector<const FlatItem*>> byCommand;
        for (const FlatItem& item : items)
            byCommand[item.command].push_back(&item);
        for (const auto& [command, users] : byCommand) {
            // The table is compared too, so an item of GraphMenu with the same number gets the
            // general check below.
            if (command == MainCommand::Exit && table == &MainMenu) {
                // Two entries: the greyed Print and the enabled Exit, which alone can be chosen.
                ASSERT_EQ(users.size(), 2u);
                EXPECT_EQ(users[0]->path, "&File / &Print...");
                EXPECT_TRUE(users[0]->greyed);
                EXPECT_EQ(users[1]->path, "&File / E&xit");
                EXPECT_FALSE(users[1]->greyed);
                continue;
            }
            EXPECT_EQ(users.size(), 1u) << "command " << command;
            EXPECT_FALSE(users[0]->greyed) << users[0]->path;
        }
    }
}

TEST(MenuTables, FoundByNameWithoutRegardToCase)
{
    struct Row
    {
        const char* name;
        const MenuTable* expected;
    };
    const Row rows[] = {
        {"orvane_1", &MainMenu}, {"ORVANE_1", &MainMenu}, {"graph", &GraphMenu},
        {"Graph", &GraphMenu},   {"orvane", nullptr},     {"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(findMenu(row.name), row.expected);
    }
}

} // namespace
} // namespace orvane
