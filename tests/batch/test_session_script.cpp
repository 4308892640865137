/*
 * Checks how the text of a session script becomes steps and problems. The two table tests send
 * each script through parseSessionScript, flatten the result into strings with describe and
 * compare them with the strings of the row, so line numbers, texts, order and messages are all
 * checked at once. The last test feeds in generated texts and checks only rules that must hold
 * whatever the input. The tests stop at the parsed form and carry out no step themselves.
 */
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "batch/session_script.h"

#include <gtest/gtest.h>

namespace orvane::batch {
namespace {

// "3 retry(size-range) xmin=[1] m=[1.42 ]", "5 save [out.txt]", "6 graph phase [p.png]"
std::string describe(const SessionStep& step)
{
    std::string out = std::to_string(step.line);
    out += ' ';
    out += stepWord(step.kind);
    // A retry or cancel line does not name its dialog, so the one the parser chose is printed for
    // the tables to check: "retry x=10" after a single-size step becomes "retry(single-size)
    // x=[10]".
    if (step.kind == StepKind::Retry || step.kind == StepKind::Cancel) {
        out += '(';
        out += stepWord(step.dialog);
        out += ')';
    }
    // Fields are printed in the order the parser kept them, which the row "size-range k=0 xmin=2"
    // pins to the order of the script. entry.field must point to a field description that is still
    // alive here.
    for (const FieldEntry& entry : step.fields) {
        out += ' ';
        out += entry.field->name;
        // The brackets make blanks and empty texts visible: m="1.42 " shows as m=[1.42 ], and x=
        // as x=[].
        out += "=[";
        out += entry.text;
        out += ']';
    }
    if (step.kind == StepKind::Graph) {
        out += ' ';
        out += graphWord(step.graph);
    }
    // Only these three kinds show a file. The name "-" is expected unchanged, as in "save [-]".
    if (step.kind == StepKind::Save || step.kind == StepKind::Graph ||
        step.kind == StepKind::Export) {
        out += " [";
        out += step.file;
        out += ']';
    }
    return out;
}

std::vector<std::string> describe(const SessionScript& script)
{
    std::vector<std::string> out;
    for (const SessionStep& step : script.steps)
        out.push_back(describe(step));
    for (const ScriptProblem& problem : script.problems)
        out.push_back("problem " + std::to_string(problem.line) + ": " + problem.message);
    return out;
}

// These scripts must parse without a problem, since one would add a string and fail the row.
// Values are kept as text and not judged as numbers: x=500, angles=182 and x=" 1 0 " all come
// through as steps.
TEST(SessionScript, GoodScripts)
{
    struct Row
    {
        const char* name;
        std::string script;
        // An empty list demands neither steps nor problems, as for a script of comments only.
        std::vector<std::string> expected;
    };
    // clang-format off
    const std::vector<Row> rows{
        {"every plain step", "run\nreset\nnew\nsave out.txt\nsave -\n",
         {"1 run", "2 reset", "3 new", "4 save [out.txt]", "5 save [-]"}},
        {"fields, blanks, tabs and a comment",
         "  single-size\tx=10   m=1.42 k=0  # the defaults but k\n",
         {"1 single-size x=[10] m=[1.42] k=[0]"}},
        {"each dialog with all its fields",
         "single-radius radius=15 wavelength=0.55 m=1.42 k=2E-3\n"
         "size-range xmin=1 xmax=10 dx=1 m=1.33 k=0\n"
         "radius-range rmin=1 rmax=10 dr=0.5 wavelength=0.55 m=1.5 k=0.1\n"
         "options angles=181 long-form=on cross-sections=off\n",
         {"1 single-radius radius=[15] wavelength=[0.55] m=[1.42] k=[2E-3]",
          "2 size-range xmin=[1] xmax=[10] dx=[1] m=[1.33] k=[0]",
          "3 radius-range rmin=[1] rmax=[10] dr=[0.5] wavelength=[0.55] m=[1.5] k=[0.1]",
          "4 options angles=[181] long-form=[on] cross-sections=[off]"}},
        {"fields in any order, none at all", "size-range k=0 xmin=2\noptions\n",
         {"1 size-range k=[0] xmin=[2]", "2 options"}},
        {"quoted texts keep blanks, '#' and '='",
         "single-size m=\"1.42 \" x=\" 1 0 \"\nsize-range xmin=\"1#2=3\"\n",
         {"1 single-size m=[1.42 ] x=[ 1 0 ]", "2 size-range xmin=[1#2=3]"}},
        {"empty texts", "single-size x= m=\"\"\n", {"1 single-size x=[] m=[]"}},
        {"a quoted part inside a word", "single-size m=1.\"42\"\n", {"1 single-size m=[1.42]"}},
        {"escapes inside quotes", "save \"my \\\"best\\\" run \\\\ 2.txt\"\n",
         {"1 save [my \"best\" run \\ 2.txt]"}},
        {"a backslash outside quotes stays", "save a\\b.txt\n", {"1 save [a\\b.txt]"}},
        {"file names with '='", "save a=b.txt\n", {"1 save [a=b.txt]"}},
        {"retry and cancel act on the refused dialog",
         "single-size x=500\nretry x=0.001\nretry x=10\nsize-range dx=0\n# comment\n\ncancel\n",
         {"1 single-size x=[500]", "2 retry(single-size) x=[0.001]", "3 retry(single-size) x=[10]",
          "4 size-range dx=[0]", "7 cancel(size-range)"}},
        {"retry of the options dialog", "options angles=182\nretry angles=181 long-form=on\n",
         {"1 options angles=[182]", "2 retry(options) angles=[181] long-form=[on]"}},
        {"CR LF line ends, no line end at the last", "run\r\n\r\nsave x.txt\r\nreset",
         {"1 run", "3 save [x.txt]", "4 reset"}},
        {"a text of the longest length", "single-size x=" + std::string(255, '1') + "\n",
         {"1 single-size x=[" + std::string(255, '1') + "]"}},
        {"every graph", "graph extinction e.png\ngraph scattering s.png\ngraph absorption a.png\n"
         "graph backscatter b.png\ngraph phase -\ngraph phase \"my graphs/p #1.png\"\n",
         {"1 graph extinction [e.png]", "2 graph scattering [s.png]", "3 graph absorption [a.png]",
          "4 graph backscatter [b.png]", "5 graph phase [-]", "6 graph phase [my graphs/p #1.png]"}},
        {"nothing but comments", "# one\n   # two\n\n", {}},
    };
    // clang-format on
    for (const Row& row : rows) {
        // All rows fail at the same source line, so the trace is what tells which row it was.
        SCOPED_TRACE(row.name);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
        EXPECT_EQ(describe(parseSessionScript(row.script)), row.expected);
    }
}

// In these rows a faulty line gives one problem and no step, and reading goes on with the next
// line. "single-size x=1 x=2 y=3" reports the repeated x but not the unknown y. A faulty dialog
// line still sets the dialog for a following retry, whereas run and cancel end it.
TEST(SessionScript, EveryMistakeNamesItsLine)
{
    // Messages are compared in full, so rewording one in the parser means changing it here too.
    // Long words are quoted up to 40 characters: "frobnicate" with 50 x shows its 10 letters, 30 x
    // and "...".
    struct Row
    {
        const char* name;
        // A script with a NUL in it needs an explicit length, because a std::string made from a
        // bare literal ends at the first NUL. The length 12 reaches the b after the NUL and drops
        // the final line end.
        std::string script;
        // The length rows sit just past the limits: 256 characters for a field, where GoodScripts
        // accepts 255, and 4096 for a file name, where the message allows 4095.
        std::vector<std::string> expected;
    };
    // clang-format off
    const std::vector<Row> rows{
        {"unknown step", "run\nrunn\n", {"1 run", "problem 2: unknown step \"runn\""}},
        {"steps are lower case", "Run\n", {"problem 1: unknown step \"Run\""}},
        {"unknown field", "single-size y=1\n",
         {"problem 1: single-size has no field \"y\" (its fields: x, m, k)"}},
        {"field of another dialog", "single-radius x=1\n",
         {"problem 1: single-radius has no field \"x\" (its fields: radius, wavelength, m, k)"}},
        {"a word without '='", "size-range xmin 1\n",
         {"problem 1: expected FIELD=TEXT, found \"xmin\""}},
        {"a quoted '=' is no assignment", "single-size \"x=1\"\n",
         {"problem 1: expected FIELD=TEXT, found \"x=1\""}},
        {"a field twice", "single-size x=1 m=2 x=3\n", {"problem 1: x is given twice"}},
        {"check box text", "options long-form=yes\n",
         {"problem 1: long-form takes on or off, not \"yes\""}},
        {"check box is case-exact", "options cross-sections=ON\n",
         {"problem 1: cross-sections takes on or off, not \"ON\""}},
        {"retry at the start", "# first\nretry x=1\n",
         {"problem 2: retry must follow a mode or options step, or a retry"}},
        {"retry after run", "single-size\nrun\nretry\n",
         {"1 single-size", "2 run", "problem 3: retry must follow a mode or options step, or a retry"}},
        {"cancel after cancel", "options\ncancel\ncancel\n",
         {"1 options", "2 cancel(options)",
          "problem 3: cancel must follow a mode or options step, or a retry"}},
        {"retry with the fields of its own dialog only", "options angles=0\nretry x=1\n",
         {"1 options angles=[0]",
          "problem 2: options has no field \"x\" (its fields: angles, long-form, cross-sections)"}},
        {"cancel with words", "options\ncancel now\n",
         {"1 options", "problem 2: cancel takes nothing after it"}},
        {"run with words", "run twice\n", {"problem 1: run takes nothing after it"}},
        {"save without a name", "save\n", {"problem 1: save takes one file name (- for standard output)"}},
        {"save with two names", "save a b\n", {"problem 1: save takes one file name (- for standard output)"}},
        {"save with an empty name", "save \"\"\n", {"problem 1: the file name is empty"}},
        {"export of two files", "export \"my runs.csv\"\nexport -\nexport a b\n",
         {"1 export [my runs.csv]",
          "problem 2: export takes one file name (its phase function goes to a second file beside it)",
          "problem 3: export takes one file name (its phase function goes to a second file beside it)"}},
        {"graph without a file", "graph phase\n",
         {"problem 1: graph takes a graph (extinction, scattering, absorption, backscatter, phase) "
          "and a file name (- for standard output)"}},
        {"graph with two files", "graph phase a.png b.png\n",
         {"problem 1: graph takes a graph (extinction, scattering, absorption, backscatter, phase) "
          "and a file name (- for standard output)"}},
        {"an unknown graph", "graph Phase p.png\n",
         {"problem 1: there is no graph \"Phase\" (the graphs: extinction, scattering, "
          "absorption, backscatter, phase)"}},
        {"graph with an empty file name", "graph phase \"\"\n", {"problem 1: the file name is empty"}},
        {"graph with a file name too long", "graph phase " + std::string(4096, 'f') + "\n",
         {"problem 1: the file name is longer than 4095 characters"}},
        {"a quote not closed", "single-size m=\"1.42\n", {"problem 1: a quoted text is not closed"}},
        {"a control character", std::string("run\nsave a\0b\n", 12),
         {"1 run", "problem 2: the line holds a control character"}},
        {"a lone carriage return", "run\rreset\n", {"problem 1: the line holds a control character"}},
        {"a text too long", "single-size x=" + std::string(256, '1') + "\n",
         {"problem 1: the text of x is longer than 255 characters"}},
        {"a file name too long", "save " + std::string(4096, 'f') + "\n",
         {"problem 1: the file name is longer than 4095 characters"}},
        {"a long word is shown cut", "frobnicate" + std::string(50, 'x') + "\n",
         {"problem 1: unknown step \"frobnicate" + std::string(30, 'x') + "...\""}},
        {"one problem per line, every line reported",
         "single-size x=1 x=2 y=3\nbogus\nrun\nsave\n",
         {"3 run", "problem 1: x is given twice", "problem 2: unknown step \"bogus\"",
          "problem 4: save takes one file name (- for standard output)"}},
        {"a dialog line with a mistake still opens its dialog for retry", "single-size y=1\nretry x=2\n",
         {"2 retry(single-size) x=[2]", "problem 1: single-size has no field \"y\" (its fields: x, m, k)"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(describe(parseSessionScript(row.script)), row.expected);
    }
}

// Any text at all gives steps and problems on lines that exist, in line order.
TEST(SessionScript, AnyTextIsReadSafely)
{
    // Characters are drawn from this one by one, so repeated ones come up more often; '=' stands
    // in it four times. The last one is a control character.
    const std::string alphabet =
        "run save retry cancel options single-size x=m=k=\"\\#\r\n\t =\x01";
    // The seed is fixed and the standard defines the generator's sequence, so a failing round
    // comes back on the next run.
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // Lengths run from 0 to 199, so the empty text can occur too.
        const int length = static_cast<int>(random() % 200);
        // Every fifth round draws from all 256 byte values, NUL included; the others use the
        // alphabet to get closer to real scripts.
        for (int i = 0; i < length; ++i)
            text += round % 5 == 0 ? static_cast<char>(random() % 256)
                                   : alphabet[random() % alphabet.size()];
        const SessionScript script = parseSessionScript(text);
        // The 1 added is for text after the last '\n': "run\nreset" has one '\n' but two lines.
        const std::size_t lines =
            static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        std::size_t previous = 0;
        for (const SessionStep& step : script.steps) {
            ASSERT_GT(step.line, previous) << text;
            ASSERT_LE(step.line, lines) << text;
            previous = step.line;
            for (const FieldEntry& entry : step.fields)
                ASSERT_LE(entry.text.size(), MaxFieldText);
        }
        // A problem must point at a line within the text and say something.
        for (const ScriptProblem& problem : script.problems) {
            ASSERT_GE(problem.line, 1u);
            ASSERT_LE(problem.line, lines) << text;
            ASSERT_FALSE(problem.message.empty());
        }
    }
}

} // namespace
} // namespace orvane::batch
