/*
 * Checks conversions between text and numbers in both directions: reading reals and 32-bit counts,
 * reading them from entry fields cut to 14 characters, and writing them in exponent, fixed and
 * count layouts. Table tests walk named rows and compare results exactly, so a failure names its
 * row. Later tests chain the functions, feeding formatReal output into shortenExponent or
 * parseReal. The tests share no state and can run in any order.
 */
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "numtext/number_text.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

constexpr long double Inf = std::numeric_limits<long double>::infinity();
constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();

// The count covers the characters read, blanks included, not the ones kept. With "a b c" and 3 the
// characters read are a, blank and b, which leaves "ab". A count past the end stops at the end of
// the text.
TEST(RemoveBlanks, KeepsEveryOtherCharacterOfTheFirstCount)
{
    struct Row
    {
        const char* name;
        std::string_view text;
        std::size_t count;
        std::string expected;
    };
    // clang-format off
    const Row rows[] = {
        {"blanks around and between", " 1 . 5 ", 7, "1.5"},
        {"only the first count",      "a b c",   3, "ab"},
        {"tabs are not blanks",       "\t1 ",    3, "\t1"},
        {"all blanks",                "   ",     3, ""},
        {"empty",                     "",        0, ""},
        {"count beyond the text",     "a b",     9, "ab"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(removeBlanks(row.text, row.count), row.expected);
    }
}

struct RealRow
{
    const char* name;
    std::string_view text;
    long double value;
    // Position of the first bad character counted from 1, or 0 for success. Text that ends too
    // early points one past its end: "1E" has two characters and gives 3.
    int errorPosition;
};

// Leading blanks are skipped, but a later blank is an error. An exponent beyond 4998 in either
// direction is refused at the digit that passes the limit: in "  1E99999" three nines still fit,
// and the fourth, at position 8, does not. A value too large for the type points at its first
// mantissa digit instead, 3 in " -1.2E4932". A result too small becomes zero without an error.
TEST(ParseReal, AcceptsTheSyntaxAndPlacesTheFirstBadCharacter)
{
    // clang-format off
    const RealRow rows[] = {
        {"integer",                    "5",          5,       0},
        {"trailing point",             "5.",         5,       0},
        {"leading point",              ".5",         0.5L,    0},
        {"lone point",                 ".",          0,       0},
        {"leading blanks and sign",    "  +.5e1",    5,       0},
        {"exponent with plus",         "1E+3",       1000,    0},
        {"exponent with minus",        "1e-3",       1e-3L,   0},
        {"fraction and exponent",      "1.5e2",      150,     0},
        {"leading exponent zero",      "2.0E-03",    2e-3L,   0},
        {"one tenth, exactly rounded", "0.1",        0.1L,    0},
        {"many digits",                "12345678901234567890123", 12345678901234567890123.0L, 0},
        {"hexadecimal exponent",       "1E$A",       1e10L,   0},
        {"largest exponent",           "0E4998",     0,       0},
        {"underflow gives zero",       "1E-4998",    0,       0},
        {"empty",                      "",           0,       1},
        {"only blanks",                "   ",        0,       4},
        {"lone plus",                  "+",          0,       2},
        {"two signs",                  "--1",        0,       2},
        {"comma",                      "1,5",        0,       2},
        {"trailing letter",            "1.5x",       0,       4},
        {"trailing blank",             "1.5 ",       0,       4},
        {"blank inside",               "1 5",        0,       2},
        {"second point",               "1.2.3",      0,       4},
        {"exponent without digits",    "1E",         0,       3},
        {"exponent sign only",         "1E-",        0,       4},
        {"exponent two signs",         "1e+-3",      0,       4},
        {"exponent without mantissa",  "E5",         0,       1},
        {"exponent with blank",        "1E 3",       0,       3},
        {"exponent 4999",              "1E4999",     0,       6},
        {"exponent -4999",             "1E-4999",    0,       7},
        {"exponent far out",           "  1E99999",  0,       8},
        {"hexadecimal exponent 4999",  "1E$1387",    0,       7},
        {"beyond the extended range",  " -1.2E4932", 0,       3},
        {"beyond by mantissa digits",  "1000E4930",  0,       1},
    };
    // clang-format on
    for (const RealRow& row : rows) {
        SCOPED_TRACE(row.name);
        const ParsedReal parsed = parseReal(row.text);
        EXPECT_EQ(parsed.value, row.value);
        // Zero and negative zero compare equal, so the sign needs its own check. Rows such as
        // "--1" and " -1.2E4932" show that rejected text gives a plain zero even after a minus was
        // read.
        EXPECT_FALSE(std::signbit(parsed.value));
        EXPECT_EQ(parsed.errorPosition, row.errorPosition);
    }
}

TEST(ParseReal, AppliesTheSignLast)
{
    // The sign goes onto the finished magnitude, so even a zero keeps its minus. Subtracting from
    // zero would lose it, since 0 - 0 is +0.
    for (std::string_view text : {"-0", "-.", "-0.0E5", " -0e-4998"}) {
        SCOPED_TRACE(text);
        const ParsedReal parsed = parseReal(text);
        EXPECT_EQ(parsed.errorPosition, 0);
        EXPECT_EQ(parsed.value, 0);
        EXPECT_TRUE(std::signbit(parsed.value));
    }
    EXPECT_EQ(parseReal("-1.5e2").value, -150);
}

// Decimal digits are held to INT32_MAX whatever the sign, so "-2147483648" fails at its last
// digit, position 11. Hexadecimal after $ fills 32 bits that are then read as signed: $FFFFFFFF is
// -1, and negating $80000000 wraps back to INT32_MIN. Overflow goes by value, not by digit count:
// "$000000000FF" is 255, while "$100000000" fails at its ninth hex digit, position 10.
TEST(ParseCount, AcceptsDecimalAndHexadecimalWithin32Bits)
{
    struct Row
    {
        const char* name;
        std::string_view text;
        std::int32_t value;
        int errorPosition;
    };
    // clang-format off
    const Row rows[] = {
        {"decimal",                 "37",            37,          0},
        {"blanks and minus",        "  -5",          -5,          0},
        {"plus",                    "+7",            7,           0},
        {"hexadecimal upper case",  "$B5",           181,         0},
        {"hexadecimal lower case",  "$b5",           181,         0},
        {"largest decimal",         "2147483647",    INT32_MAX,   0},
        {"largest positive hex",    "$7FFFFFFF",     INT32_MAX,   0},
        {"hex keeps its bits",      "$FFFFFFFF",     -1,          0},
        {"negated hex",             "-$80000000",    INT32_MIN,   0},
        {"leading hex zeros",       "$000000000FF",  255,         0},
        {"decimal point",           "1.5",           0,           2},
        {"empty",                   "",              0,           1},
        {"sign only",               "-",             0,           2},
        {"dollar only",             "$",             0,           2},
        {"not a hex digit",         "$G",            0,           2},
        {"trailing blank",          "12 ",           0,           3},
        {"decimal overflow",        "2147483648",    0,           10},
        {"smallest not decimal",    "-2147483648",   0,           11},
        {"long decimal overflow",   "99999999999999999999", 0,    10},
        {"hex beyond 32 bits",      "$100000000",    0,           10},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ParsedCount parsed = parseCount(row.text);
        EXPECT_EQ(parsed.value, row.value);
        EXPECT_EQ(parsed.errorPosition, row.errorPosition);
    }
}

// The cut to 14 characters counts blanks, which are dropped from what remains. " 1 2 3 4 5 6 7 8"
// therefore gives 1234567: its first 14 characters are seven blanks and seven digits. Text that
// cannot be parsed gives 0.
TEST(FieldValueFromText, ReadsFourteenCharactersWithoutBlanksAsASingle)
{
    struct Row
    {
        const char* name;
        std::string_view text;
        // Expected values are singles, so 1.42 matches 1.42f after rounding to single and not
        // before. The range is judged after rounding too: 3.4028235E38 is slightly above FLT_MAX
        // yet rounds to it, while 3.4028236E38 rounds past it and gives 0.
        float value;
    };
    // clang-format off
    const Row rows[] = {
        {"blanks around and between", " 1 . 5 ",         1.5f},
        {"exponent",                  "1.5e2",           150.0f},
        {"exponent with zero",        "2.0E-03",         0.002f},
        {"leading point",             ".5",              0.5f},
        {"lone point",                ".",               0.0f},
        {"held as single",            "1.42",            1.42f},
        {"not a number",              "abc",             0.0f},
        {"empty",                     "",                0.0f},
        {"fifteen digits",            "123456789012345", 12345678901234.0f},
        {"blanks count toward 14",    " 1 2 3 4 5 6 7 8", 1234567.0f},
        {"tail past 14 ignored",      "1.5           x", 1.5f},
        {"rounds to largest single",  "3.4028235E38",    FLT_MAX},
        {"beyond single range",       "3.4028236E38",    0.0f},
        {"far beyond single range",   "-1E39",           0.0f},
        {"beyond extended range",     "1E4932",          0.0f},
        {"smallest single",           "1.4E-45",         std::numeric_limits<float>::denorm_min()},
        {"below single range",        "1E-46",           0.0f},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fieldValueFromText(row.text), row.value);
    }
    EXPECT_TRUE(std::signbit(fieldValueFromText("-0")));
}

// Blanks go before parsing, so " 3 7 " reads as 37, although parseCount itself refuses a trailing
// blank.
TEST(FieldCountFromText, ReadsFourteenCharactersWithoutBlanks)
{
    EXPECT_EQ(fieldCountFromText(" 3 7 "), 37);
    EXPECT_EQ(fieldCountFromText("$B5"), 181);
    EXPECT_EQ(fieldCountFromText("1.5"), 0);
    EXPECT_EQ(fieldCountFromText(""), 0);
    EXPECT_EQ(fieldCountFromText("181           9"), 181);
    // The tail lies within the 14 characters here, so "181orso" fails as a whole and gives 0, not
    // 181.
    EXPECT_EQ(fieldCountFromText("181 or so"), 0);
}

struct FormatRow
{
    const char* name;
    // A float widens to long double unchanged, so its own rounding shows in the digits: 1.42f
    // prints as 1.41999995708465576 at 18 digits.
    long double value;
    int width;
    // -1 selects the exponent form; 0 or more gives the fixed form with that many digits after the
    // point.
    int decimals;
    std::string expected;
};

// Sign place, point and E+0000 take 8 characters, so the width sets the digits: 12 gives 4 and 26
// gives 18. The digit count is held between 2 and 18, so width 2 still yields 10 characters and
// width 30 adds four blanks on the left. When rounding carries out of the first digit the exponent
// moves with it: 9.9995 prints as 1.000E+0001.
TEST(FormatReal, ExponentForm)
{
    const long double floatMax = FLT_MAX;
    const long double floatTiny = std::numeric_limits<float>::denorm_min();
    // clang-format off
    const FormatRow rows[] = {
        {"held value of 1.42",         1.42f,     12, -1, " 1.420E+0000"},
        {"small",                      0.002f,    12, -1, " 2.000E-0003"},
        {"negative",                   -15.0f,    12, -1, "-1.500E+0001"},
        {"zero",                       0.0f,      12, -1, " 0.000E+0000"},
        {"negative zero",              -0.0f,     12, -1, "-0.000E+0000"},
        {"held just below 0.01",       0.01f,     12, -1, " 1.000E-0002"},
        {"carry out of first digit",   9.9995f,   12, -1, " 1.000E+0001"},
        {"no carry just below",        9.9994f,   12, -1, " 9.999E+0000"},
        {"width 10: two digits",       1.42f,     10, -1, " 1.4E+0000"},
        {"width 2: two digits, longer", 1.42f,    2,  -1, " 1.4E+0000"},
        {"two digits rounding up",     0.096f,    8,  -1, " 9.6E-0002"},
        {"eighteen digits",            1.42f,     26, -1, " 1.41999995708465576E+0000"},
        {"at most eighteen, padded",   1.42f,     30, -1, "     1.41999995708465576E+0000"},
        {"largest single",             floatMax,  12, -1, " 3.403E+0038"},
        {"smallest single",            floatTiny, 12, -1, " 1.401E-0045"},
        {"smallest normal single",     FLT_MIN,   12, -1, " 1.175E-0038"},
    };
    // clang-format on
    for (const FormatRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(formatReal(row.value, row.width, row.decimals), row.expected);
    }
}

// Digits come from at most 18 significant ones with zeros after them, and halves round away from
// zero: 0.125 gives 0.13 and 2.5 gives 3. From a magnitude of 1E36 the exponent form with 18
// digits takes over whatever the width and decimals say, so width 10 yields 26 characters there.
TEST(FormatReal, FixedForm)
{
    // 1e36f is held slightly below 1E36 and still prints in fixed form. The next single up lies
    // beyond the limit, so the two rows pin the switch from both sides.
    const long double justAbove1E36 = std::nextafter(1e36f, INFINITY);
    // clang-format off
    const FormatRow rows[] = {
        {"two decimals",              1.42f,      7,  2, "   1.42"},
        {"exactly the width",         10.0f,      7,  4, "10.0000"},
        {"longer than the width",     123456.789f, 3, 3, "123456.789"},
        {"half away from zero",       0.125f,     0,  2, "0.13"},
        {"negative half",             -0.125f,    0,  2, "-0.13"},
        {"half to integer",           2.5f,       0,  0, "3"},
        {"negative half to integer",  -2.5f,      0,  0, "-3"},
        {"below one half",            0.4f,       0,  0, "0"},
        {"first digit dropped, up",   0.5f,       0,  0, "1"},
        {"digits of the single",      0.005f,     0,  2, "0.00"},
        {"digits of the extended",    0.005L,     0,  2, "0.01"},
        {"carry adds a digit",        99.5f,      0,  0, "100"},
        {"zeros after the point",     0.0625f,    8,  5, " 0.06250"},
        {"far below the last place",  1e-30f,     0,  3, "0.000"},
        {"zero",                      0.0f,       5,  1, "  0.0"},
        {"negative zero",             -0.0f,      5,  1, " -0.0"},
        {"no decimals, no point",     37.0f,      3,  0, " 37"},
        {"decimals limited to 18",    1.42f,      0,  20, "1.419999957084655760"},
        {"beyond 18 digits are 0",    1e35f,      0,  0, "100000004091847876000000000000000000"},
        {"single just below 1E36",    1e36f,      0,  2, "999999961690316245000000000000000000.00"},
        {"1E36 in exponent form",     1e36L,      10, 2, " 1.00000000000000000E+0036"},
        {"above 1E36",                justAbove1E36, 0, 0, " 1.00000004091847876E+0036"},
        {"negative beyond 1E36",      -1e37f,     0,  2, "-9.99999993381581251E+0036"},
    };
    // clang-format on
    for (const FormatRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(formatReal(row.value, row.width, row.decimals), row.expected);
    }
}

// The exponent form is at least 10 characters long, and infinity keeps to that: with width 2 it is
// still padded to 10. In fixed form the given width alone applies, so with width 0 "-Inf" stands
// unpadded.
TEST(FormatReal, NonFiniteKeepsTheWidthOfTheNumber)
{
    // clang-format off
    const FormatRow rows[] = {
        {"long form",              Inf,  12, -1, "         Inf"},
        {"long form negative",     -Inf, 12, -1, "        -Inf"},
        {"not a number",           NaN,  12, -1, "         NaN"},
        {"narrow exponent form",   Inf,  2,  -1, "       Inf"},
        {"fixed form",             Inf,  5,  1,  "  Inf"},
        {"fixed form, no width",   -Inf, 0,  2,  "-Inf"},
    };
    // clang-format on
    for (const FormatRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(formatReal(row.value, row.width, row.decimals), row.expected);
    }
}

// Two characters go: 1.420E+0000 becomes 1.420E+00. A single's decimal exponent lies between -45
// and 38, so the digits dropped are zeros. Infinity has no exponent and loses two leading blanks
// instead, which keeps it as long as a shortened number.
TEST(ShortenExponent, DropsTheLeadingExponentDigits)
{
    struct Row
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    // clang-format off
    const Row rows[] = {
        {"held value of 1.42",  formatReal(1.42f, 12, -1),  " 1.420E+00"},
        {"small",               formatReal(0.002f, 12, -1), " 2.000E-03"},
        {"negative",            formatReal(-15.0f, 12, -1), "-1.500E+01"},
        {"zero",                formatReal(0.0f, 12, -1),   " 0.000E+00"},
        {"negative zero",       formatReal(-0.0f, 12, -1),  "-0.000E+00"},
        {"two digits",          formatReal(1.42f, 8, -1),   " 1.4E+00"},
        {"infinity",            formatReal(Inf, 12, -1),    "       Inf"},
        {"narrow infinity",     formatReal(-Inf, 2, -1),    "    -Inf"},
        {"too short to shorten", "E+0",                     "E+0"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shortenExponent(row.text), row.expected);
    }
}

// Every single of a sweep across the whole range: the long form has 12 characters in its
// layout, the short form 10, and the long form reads back within half a unit of its last digit.
TEST(FormatReal, ExponentFormsAcrossTheSingleRange)
{
    int checked = 0;
    // The added smallest single keeps the loop moving at the bottom: 1.37 times the smallest value
    // rounds back to that value, and the loop would never end. At the top the product overflows to
    // infinity, which stops it.
    for (float magnitude = std::numeric_limits<float>::denorm_min(); std::isfinite(magnitude);
         magnitude = magnitude * 1.37f + std::numeric_limits<float>::denorm_min()) {
        for (const float value : {magnitude, -magnitude}) {
            const std::string longForm = formatReal(value, 12, -1);
            SCOPED_TRACE(longForm);
            // This has to stop the test on failure, because the fixed positions read below, up to
            // substr(7), depend on the length.
            ASSERT_EQ(longForm.size(), 12u);
            EXPECT_EQ(longForm[0], value < 0 ? '-' : ' ');
            EXPECT_EQ(longForm.substr(2, 1), ".");
            EXPECT_EQ(longForm.substr(6, 1), "E");
            EXPECT_EQ(shortenExponent(longForm).size(), 10u);

            const ParsedReal back = parseReal(longForm);
            ASSERT_EQ(back.errorPosition, 0);
            const int exponent = std::stoi(longForm.substr(7));
            // Four digits are printed, so the last is worth 10^(exponent - 3). For 1.420E+0000
            // that is 0.001, and half of it is 0.0005.
            const long double halfUnit = 0.5L * std::pow(10.0L, exponent - 3);
            EXPECT_LE(std::fabs(back.value - value), halfUnit * (1 + 1e-15L));
            ++checked;
        }
    }
    EXPECT_GT(checked, 200);
}

// The far ends of the range of an 80-bit long double; where long double is a plain double
// these values do not exist.
TEST(NumberText, ExtendedRangeEnds)
{
    // 64 mantissa bits mark the 80-bit format, so a 113-bit long double is skipped as well as a
    // 53-bit one.
    if (std::numeric_limits<long double>::digits != 64)
        GTEST_SKIP() << "long double is not the 80-bit extended format";
    EXPECT_EQ(formatReal(LDBL_MAX, 12, -1), " 1.190E+4932");
    EXPECT_EQ(formatReal(std::numeric_limits<long double>::denorm_min(), 12, -1), " 3.645E-4951");
    // This lies just under LDBL_MAX, so scaling by a power of ten must not overflow on the way to
    // a result that fits.
    const ParsedReal nearMaximum = parseReal("1.18973149535723176e4932");
    EXPECT_EQ(nearMaximum.errorPosition, 0);
    EXPECT_EQ(nearMaximum.value, 1.18973149535723176e4932L);
}

// The width is a minimum: 1000 in width 3 stays whole, and a zero or negative width adds no
// blanks. INT32_MIN matters because its magnitude does not fit a signed 32-bit integer.
TEST(FormatCount, RightJustifiedNeverCut)
{
    EXPECT_EQ(formatCount(37, 3), " 37");
    EXPECT_EQ(formatCount(181, 3), "181");
    EXPECT_EQ(formatCount(0, 3), "  0");
    EXPECT_EQ(formatCount(1000, 3), "1000");
    EXPECT_EQ(formatCount(-5, 3), " -5");
    EXPECT_EQ(formatCount(INT32_MIN, 3), "-2147483648");
    EXPECT_EQ(formatCount(7, 0), "7");
    EXPECT_EQ(formatCount(7, -4), "7");
}

} // namespace
} // namespace orvane
