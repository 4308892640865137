/*
 * Turns the text of a session script into a list of checked steps plus a list of problems, each
 * tied to its line number. Every line is cut into words, the first word is looked up in a table,
 * and the remaining words are checked against what that step accepts. Fixed tables at the top hold
 * the dialog fields, step words and graph words, and they serve both the lookups and the wording
 * of the messages. One piece of state passes from line to line: the dialog that a following retry
 * or cancel would act on.
 */
#include "batch/session_script.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace orvane::batch {

namespace {

// clang-format off
constexpr std::array SingleSizeFields{
    FieldSpec{"x", 101, false}, FieldSpec{"m", 102, false}, FieldSpec{"k", 103, false},
};
// Numbers are particular to one table: 103 goes with m here but with k in the table above, so a
// number means nothing without its dialog.
constexpr std::array SingleRadiusFields{
    FieldSpec{"radius", 101, false}, FieldSpec{"wavelength", 102, false},
    FieldSpec{"m", 103, false},      FieldSpec{"k", 104, false},
};
constexpr std::array SizeRangeFields{
    FieldSpec{"xmin", 101, false}, FieldSpec{"xmax", 102, false}, FieldSpec{"dx", 103, false},
    FieldSpec{"m", 104, false},    FieldSpec{"k", 105, false},
};
constexpr std::array RadiusRangeFields{
    FieldSpec{"rmin", 101, false}, FieldSpec{"rmax", 102, false},
    FieldSpec{"dr", 103, false},   FieldSpec{"wavelength", 104, false},
    FieldSpec{"m", 105, false},    FieldSpec{"k", 106, false},
};
// The two entries marked true are check boxes, for which readFields accepts just on or off.
constexpr std::array OptionsFields{
    FieldSpec{"angles", 105, false}, FieldSpec{"long-form", 102, true},
    FieldSpec{"cross-sections", 101, true},
};

// Read in both directions, by stepOf from word to kind and by stepWord from kind to word, so words
// and kinds must both stay unique. The count is written out: set higher than the number of
// entries, it would add one with an empty word, which a first word of "" would match.
constexpr std::array<std::pair<std::string_view, StepKind>, 13> StepWords{{
    {"single-size", StepKind::SingleSize},   {"single-radius", StepKind::SingleRadius},
    {"size-range", StepKind::SizeRange},     {"radius-range", StepKind::RadiusRange},
    {"options", StepKind::Options},          {"retry", StepKind::Retry},
    {"cancel", StepKind::Cancel},            {"run", StepKind::Run},
    {"reset", StepKind::Reset},              {"new", StepKind::New},
    {"save", StepKind::Save},                {"graph", StepKind::Graph},
    {"export", StepKind::Export},
}};
// The order here is the order in which graphList names the graphs in messages.
constexpr std::array<std::pair<std::string_view, SessionGraph>, 5> GraphWords{{
    {"extinction", SessionGraph::Extinction}, {"scattering", SessionGraph::Scattering},
    {"absorption", SessionGraph::Absorption}, {"backscatter", SessionGraph::Backscatter},
    {"phase", SessionGraph::Phase},
}};
// clang-format on

// One word of a line, quotes removed. equals is the position in text of the first '=' that
// stood outside quotes.
struct Word
{
    std::string text;
    std::size_t equals = std::string::npos;
};

// The cast matters where char is signed: byte 0xC3 would be -61, pass the test for being below
// 0x20, and cause UTF-8 text to be refused. Tab is let through because it separates words.
bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

// Splits a line (without its line end) into words. Returns a problem text, or nothing.
std::optional<std::string> splitWords(std::string_view line, std::vector<Word>& words)
{
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        // A # outside quotes ends the line even when it touches a word: run#x yields the word run.
        // What follows is not looked at, so control characters there raise no problem.
        if (c == '#')
            break;
        Word word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') {
            if (isControl(line[i]))
                return "the line holds a control character";
            // The position is taken before the sign is appended, so it indexes the text without
            // its quotes. For x="1 = 2" the text becomes x=1 = 2 and equals is 1; the later sign
            // is ordinary text.
            if (line[i] == '=' && word.equals == std::string::npos) {
                word.equals = word.text.size();
                word.text += '=';
                ++i;
            } else if (line[i] == '"') {
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    const char q = line[i];
                    if (isControl(q))
                        return "the line holds a control character";
                    // A closing quote does not end the word: a"b c"d gives the single word ab cd.
                    if (q == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    // A backslash is special only before a quote or another backslash; otherwise
                    // it is kept, so "a\b" stays a\b. A quoted text that is to end in a backslash
                    // needs it doubled.
                    if (q == '\\' && i + 1 < line.size() &&
                        (line[i + 1] == '"' || line[i + 1] == '\\')) {
                        word.text += line[i + 1];
                        i += 2;
                    } else {
                        word.text += q;
                        ++i;
                    }
                }
                if (!closed)
                    return "a quoted text is not closed";
            } else {
                word.text += line[i];
                ++i;
            }
        }
        // Reached for "" as well, which gives a word with empty text; the checks for empty names
        // rely on seeing it.
        words.push_back(std::move(word));
    }
    return std::nullopt;
}

// Shortens long input to its first 40 bytes and adds three dots, which keeps messages readable.
std::string quoted(std::string_view text)
{
    constexpr std::size_t Shown = 40;
    std::string out = "\"";
    out += text.substr(0, Shown);
    if (text.size() > Shown)
        out += "...";
    out += '"';
    return out;
}

std::string fieldList(StepKind dialog)
{
    std::string list;
    for (const FieldSpec& field : dialogFields(dialog)) {
        if (!list.empty())
            list += ", ";
        list += field.name;
    }
    return list;
}

std::optional<StepKind> stepOf(std::string_view word)
{
    for (const auto& [text, kind] : StepWords)
        if (text == word)
            return kind;
    return std::nullopt;
}

std::string graphList()
{
    std::string list;
    for (const auto& [word, graph] : GraphWords) {
        if (!list.empty())
            list += ", ";
        list += word;
    }
    return list;
}

// The problem of a file name a step writes to, or nothing.
std::optional<std::string> fileNameProblem(std::string_view name)
{
    // Comes about when the script writes "" as the name.
    if (name.empty())
        return "the file name is empty";
    if (name.size() > MaxFileName)
        return "the file name is longer than " + std::to_string(MaxFileName) + " characters";
    return std::nullopt;
}

// Reads the FIELD=T words of a dialog step or retry into step.fields.
std::optional<std::string> readFields(std::span<const Word> words, SessionStep& step)
{
    const std::span<const FieldSpec> fields = dialogFields(step.dialog);
    const std::string_view dialogWord = stepWord(step.dialog);
    for (const Word& word : words) {
        if (word.equals == std::string::npos)
            return "expected FIELD=TEXT, found " + quoted(word.text);
        const std::string_view name = std::string_view(word.text).substr(0, word.equals);
        // Never past the end, because the sign itself is in the text: x= gives an empty text,
        // which is accepted for a field that is not a check box.
        const std::string_view text = std::string_view(word.text).substr(word.equals + 1);
        const FieldSpec* known = nullptr;
        for (const FieldSpec& field : fields)
            if (field.name == name)
                known = &field;
        if (!known)
            return std::string(dialogWord) + " has no field " + quoted(name) +
                   " (its fields: " + fieldList(step.dialog) + ")";
        // Comparing addresses is enough, as both pointers lead into the same static table. Only
        // this step's entries are searched, so a retry may give a field that the step before it
        // also gave.
        for (const FieldEntry& entry : step.fields)
            if (entry.field == known)
                return std::string(name) + " is given twice";
        if (known->checkBox && text != "on" && text != "off")
            return std::string(name) + " takes on or off, not " + quoted(text);
        if (text.size() > MaxFieldText)
            return "the text of " + std::string(name) + " is longer than " +
                   std::to_string(MaxFieldText) + " characters";
        step.fields.push_back(FieldEntry{known, std::string(text)});
    }
    return std::nullopt;
}

} // namespace

// The spans refer to tables that live as long as the program, which lets FieldEntry keep pointers
// into them. A kind without a table of its own, retry included, gets an empty span.
std::span<const FieldSpec> dialogFields(StepKind dialog)
{
    switch (dialog) {
    case StepKind::SingleSize:
        return SingleSizeFields;
    case StepKind::SingleRadius:
        return SingleRadiusFields;
    case StepKind::SizeRange:
        return SizeRangeFields;
    case StepKind::RadiusRange:
        return RadiusRangeFields;
    case StepKind::Options:
        return OptionsFields;
    default:
        return {};
    }
}

std::string_view stepWord(StepKind kind)
{
    for (const auto& [text, step] : StepWords)
        if (step == kind)
            return text;
    return {};
}

std::string_view graphWord(SessionGraph graph)
{
    for (const auto& [text, which] : GraphWords)
        if (which == graph)
            return text;
    return {};
}

// Must name the same kinds as dialogFields and the dialog cases of the parser. Retry does not
// count, although it carries fields too.
bool isDialogStep(StepKind kind)
{
    return kind == StepKind::SingleSize || kind == StepKind::SingleRadius ||
           kind == StepKind::SizeRange || kind == StepKind::RadiusRange ||
           kind == StepKind::Options;
}

// Goes on after a mistake, so one pass reports every faulty line, with at most one problem for
// each. A faulty line adds no step, so steps can have gaps and is fit to run only when problems is
// empty.
SessionScript parseSessionScript(std::string_view text)
{
    SessionScript script;
    // The dialog a retry or cancel would act on: that of the step before, while it is a
    // dialog step or a retry.
    std::optional<StepKind> openDialog;
    std::vector<Word> words;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Without a final line end this is one past the size, which ends the loop. A final line
        // end starts no extra line.
        start = end + 1;
        ++lineNumber;
        // Lets files with CR LF line ends through; splitWords would refuse the CR as a control
        // character.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        auto problem = [&](std::string message) {
            script.problems.push_back(ScriptProblem{lineNumber, std::move(message)});
        };
        // splitWords appends, and may leave words behind when it fails.
        words.clear();
        if (auto split = splitWords(line, words)) {
            problem(std::move(*split));
            continue;
        }
        // Blank and comment lines leave openDialog alone, so they may stand between a dialog step
        // and its retry.
        if (words.empty())
            continue;

        const std::optional<StepKind> kind = stepOf(words.front().text);
        // An unknown word also leaves openDialog as it was, so a retry after a misspelt line is
        // still matched to the earlier dialog.
        if (!kind) {
            problem("unknown step " + quoted(words.front().text));
            continue;
        }
        SessionStep step;
        step.kind = *kind;
        step.line = lineNumber;
        step.dialog = *kind;
        const std::span<const Word> arguments = std::span<const Word>(words).subspan(1);
        // Saved and then cleared, so a step closes the dialog unless its case below sets
        // openDialog again.
        const std::optional<StepKind> before = openDialog;
        openDialog.reset();

        std::optional<std::string> mistake;
        switch (*kind) {
        case StepKind::SingleSize:
        case StepKind::SingleRadius:
        case StepKind::SizeRange:
        case StepKind::RadiusRange:
        case StepKind::Options:
            // Set before the fields are read, so that a mistake in them does not make the next
            // retry a second problem.
            openDialog = *kind;
            mistake = readFields(arguments, step);
            break;
        case StepKind::Retry:
        case StepKind::Cancel:
            if (!before) {
                mistake = std::string(stepWord(*kind)) +
                          " must follow a mode or options step, or a retry";
                break;
            }
            // Replaces the step's own kind with the dialog: after size-range, a retry is checked
            // against the fields of size-range, and so are further retries in a row.
            step.dialog = *before;
            if (*kind == StepKind::Retry) {
                openDialog = *before;
                mistake = readFields(arguments, step);
            } else if (!arguments.empty()) {
                mistake = "cancel takes nothing after it";
            }
            break;
        case StepKind::Run:
        case StepKind::Reset:
        case StepKind::New:
            if (!arguments.empty())
                mistake = std::string(stepWord(*kind)) + " takes nothing after it";
            break;
        case StepKind::Save:
            if (arguments.size() != 1)
                mistake = "save takes one file name (- for standard output)";
            else if (!(mistake = fileNameProblem(arguments.front().text)))
                step.file = arguments.front().text;
            break;
        case StepKind::Export:
            // Two files are written, so standard output is refused here, unlike for save.
            if (arguments.size() != 1 || arguments.front().text == "-")
                mistake = "export takes one file name (its phase function goes to a second file "
                          "beside it)";
            else if (!(mistake = fileNameProblem(arguments.front().text)))
                step.file = arguments.front().text;
            break;
        case StepKind::Graph: {
            if (arguments.size() != 2) {
                mistake = "graph takes a graph (" + graphList() +
                          ") and a file name (- for standard output)";
                break;
            }
            const std::string& name = arguments.front().text;
            // The graph is checked before the file name, so when both are wrong just the graph is
            // reported.
            const auto known = std::find_if(GraphWords.begin(), GraphWords.end(),
                                            [&](const auto& word) { return word.first == name; });
            if (known == GraphWords.end())
                mistake =
                    "there is no graph " + quoted(name) + " (the graphs: " + graphList() + ")";
            else if (!(mistake = fileNameProblem(arguments[1].text))) {
                step.graph = known->second;
                step.file = arguments[1].text;
            }
            break;
        }
        }
        if (mistake)
            problem(std::move(*mistake));
        else
            script.steps.push_back(std::move(step));
    }
    return script;
}

} // namespace orvane::batch
