/*
 * Checks DisplayLineStore from outside: numbered lines go in, come back by index or as a band of
 * numbers, and are gone after a clear. The tests share no store, and band results are compared by
 * their numbers alone, through one small helper.
 */
#include <string>
#include <vector>

#include "mainwindow/display_line_store.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Copies the numbers into a vector because a span has no == for EXPECT_EQ to use.
std::vector<std::int64_t> numbersOf(std::span<const DisplayLine> lines)
{
    std::vector<std::int64_t> numbers;
    for (const DisplayLine& line : lines)
        numbers.push_back(line.number);
    return numbers;
}

TEST(DisplayLineStore, KeepsAtMost83CharactersAndDrawsAllButTheLastThree)
{
    struct Row
    {
        const char* name;
        std::string text;
        std::string stored;
        std::string drawn;
    };
    const std::string eightyFive = std::string(80, 'a') + "bcdef";
    // The first text has 10 characters; the last three (CR, LF, zero byte) are stored but not
    // drawn, which leaves 7. Of 85 characters, 83 are stored and 80 drawn.
    const std::vector<Row> rows{
        {"table line with its hidden tail", "  1.000\r\n" + std::string(1, '\0'),
         "  1.000\r\n" + std::string(1, '\0'), "  1.000"},
        {"longer text is cut to 83", eightyFive, eightyFive.substr(0, 83),
         eightyFive.substr(0, 80)},
        {"three characters draw nothing", "abc", "abc", ""},
        {"empty text", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DisplayLineStore store;
        store.AddLine(7, row.text);
        ASSERT_EQ(store.size(), 1u);
        EXPECT_EQ(store[0].number, 7);
        EXPECT_EQ(store[0].text, row.stored);
        EXPECT_EQ(std::string(store[0].visibleText()), row.drawn);
    }
}

TEST(DisplayLineStore, BandHoldsExactlyTheLinesOfTheNumbersAsked)
{
    DisplayLineStore store;
    // Numbers as a run gives them, with a wide one past 16 bits.
    for (std::int64_t n : {0, 1, 2, 3, 5, 6, 40000})
        store.AddLine(n, "line");
    struct Row
    {
        const char* name;
        std::int64_t first;
        std::int64_t last;
        std::vector<std::int64_t> expected;
    };
    // Both ends of a band count, and neither has to be a stored number: 3 to 5 gives 3 and 5, as 4
    // was not added. A first number above the last gives an empty band, not an error.
    const std::vector<Row> rows{
        {"from the top", 0, 2, {0, 1, 2}},   {"a gap in the numbers", 3, 5, {3, 5}},
        {"beyond the end", 7, 39999, {}},    {"a wide number", 39000, 41000, {40000}},
        {"starting below zero", -5, 0, {0}}, {"empty band", 4, 3, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(numbersOf(store.band(row.first, row.last)), row.expected);
    }
}

TEST(DisplayLineStore, ClearEmptiesTheStoreForANewNumbering)
{
    DisplayLineStore store;
    for (int n = 0; n < 250; ++n)
        store.AddLine(n, "line");
    store.clear();
    EXPECT_TRUE(store.empty());
    EXPECT_TRUE(store.band(0, 1000).empty());
    store.AddLine(0, "again");
    EXPECT_EQ(numbersOf(store.band(0, 0)), std::vector<std::int64_t>{0});
}

} // namespace
} // namespace orvane
