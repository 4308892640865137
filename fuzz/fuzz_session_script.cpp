// The orvane-batch session script reader on any text: never a fault, one problem at most per
// line, steps that keep the script's rules, and a script written back from the steps reads as
// the same steps.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "batch/session_script.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace orvane::batch;
using orvane::fuzz::printable;

// Wraps a text in double quotes with a backslash before each quote or backslash, so a"b becomes
// "a\"b". Control characters get no escape here: checkRules runs first and stops on any but a tab
// in a field text or file name.
std::string quotedText(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The steps as a script of their own, one step a line, every text quoted.
std::string writeScript(const SessionScript& script)
{
    std::string text;
    for (const SessionStep& step : script.steps) {
        text += stepWord(step.kind);
        for (const FieldEntry& entry : step.fields) {
            text += ' ';
            text += entry.field->name;
            text += '=';
            text += quotedText(entry.text);
        }
        // The graph word goes before the file name. checkRules has found the fields of save, graph
        // and export steps empty, so no field text comes between.
        if (step.kind == StepKind::Graph) {
            text += ' ';
            text += graphWord(step.graph);
        }
        if (step.kind == StepKind::Save || step.kind == StepKind::Graph ||
            step.kind == StepKind::Export)
            text += ' ' + quotedText(step.file);
        // One line end per step puts step i of the vector on line i + 1, which the comparison
        // after the second reading relies on.
        text += "\r\n";
    }
    return text;
}

// True for bytes below 0x20 other than tab, and for 0x7F. The cast matters where char is signed:
// 0xE9 would otherwise be negative and count as a control character.
bool hasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

void checkRules(const SessionScript& script, std::size_t lineCount, std::string_view text)
{
    const std::string shown = printable(text.substr(0, 200));
    // Lines count from 1, so starting at 0 admits a problem on the first line. The strict
    // comparison demands ascending order and refuses a second problem on one line.
    std::size_t lastProblem = 0;
    for (const ScriptProblem& problem : script.problems) {
        ORVANE_FUZZ_CHECK(problem.line > lastProblem && problem.line <= lineCount, shown);
        ORVANE_FUZZ_CHECK(!problem.message.empty() && !hasControl(problem.message),
                          printable(problem.message));
        lastProblem = problem.line;
    }
    std::size_t lastStep = 0;
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        const SessionStep& step = script.steps[i];
        ORVANE_FUZZ_CHECK(step.line > lastStep && step.line <= lineCount, shown);
        lastStep = step.line;
        ORVANE_FUZZ_CHECK(std::none_of(script.problems.begin(), script.problems.end(),
                                       [&](const ScriptProblem& p) { return p.line == step.line; }),
                          shown + " line " + std::to_string(step.line) + " is step and problem");
        const bool acts = step.kind == StepKind::Retry || step.kind == StepKind::Cancel;
        if (isDialogStep(step.kind))
            ORVANE_FUZZ_CHECK(step.dialog == step.kind, shown);
        else if (acts)
            ORVANE_FUZZ_CHECK(isDialogStep(step.dialog), shown);
        // Checked only without problems, because a refused line can leave a gap before the retry
        // or cancel. Dialog, retry, retry, cancel passes; a retry after that cancel fails, as the
        // step before it is neither a dialog step nor a retry.
        if (acts && script.problems.empty()) {
            // It follows its dialog step, or a retry of it, on the step before.
            ORVANE_FUZZ_CHECK(i > 0 && script.steps[i - 1].dialog == step.dialog &&
                                  (isDialogStep(script.steps[i - 1].kind) ||
                                   script.steps[i - 1].kind == StepKind::Retry),
                              shown);
        }
        if (!isDialogStep(step.kind) && step.kind != StepKind::Retry)
            ORVANE_FUZZ_CHECK(step.fields.empty(), shown);
        // Looked up by dialog, not by kind, so the fields of a retry are held against the dialog
        // it retries.
        const auto fields = dialogFields(step.dialog);
        for (std::size_t f = 0; f < step.fields.size(); ++f) {
            const FieldEntry& entry = step.fields[f];
            // An entry points into the dialog's own field table, so membership is an address range
            // test and a repeated field shows as an equal pointer.
            ORVANE_FUZZ_CHECK(entry.field >= fields.data() &&
                                  entry.field < fields.data() + fields.size(),
                              shown + " field of another dialog");
            for (std::size_t g = 0; g < f; ++g)
                ORVANE_FUZZ_CHECK(step.fields[g].field != entry.field, shown + " field twice");
            ORVANE_FUZZ_CHECK(entry.text.size() <= MaxFieldText && !hasControl(entry.text),
                              printable(entry.text));
            if (entry.field->checkBox)
                ORVANE_FUZZ_CHECK(entry.text == "on" || entry.text == "off", printable(entry.text));
        }
        if (step.kind == StepKind::Save || step.kind == StepKind::Graph ||
            step.kind == StepKind::Export)
            ORVANE_FUZZ_CHECK(!step.file.empty() && step.file.size() <= MaxFileName &&
                                  !hasControl(step.file),
                              printable(step.file));
        else
            ORVANE_FUZZ_CHECK(step.file.empty(), shown);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SessionScript script = parseSessionScript(text);
    // A last line without a newline still counts: "a\nb" has 2 lines, "a\n" has 1 and an empty
    // text 0, which then allows neither steps nor problems.
    const std::size_t lineCount =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
        (text.empty() || text.back() == '\n' ? 0 : 1);
    checkRules(script, lineCount, text);

    // Written back, the steps read as themselves. A retry or cancel is written after the step
    // it follows, so a script with problems (whose steps may not follow one another) is left
    // out.
    if (!script.problems.empty())
        return 0;
    const std::string again = writeScript(script);
    const SessionScript reread = parseSessionScript(again);
    ORVANE_FUZZ_CHECK(reread.problems.empty(),
                      printable(again.substr(0, 200)) + ": " + reread.problems.front().message);
    // The sizes must agree before the loop, which indexes both vectors with the same i.
    ORVANE_FUZZ_CHECK(reread.steps.size() == script.steps.size(), printable(again));
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        const SessionStep& a = script.steps[i];
        const SessionStep& b = reread.steps[i];
        bool same = a.kind == b.kind && a.dialog == b.dialog && a.file == b.file &&
                    a.graph == b.graph && a.fields.size() == b.fields.size() && b.line == i + 1;
        // Testing same first keeps the loop from indexing b.fields when the field counts differ.
        for (std::size_t f = 0; same && f < a.fields.size(); ++f)
            same = a.fields[f].field == b.fields[f].field && a.fields[f].text == b.fields[f].text;
        ORVANE_FUZZ_CHECK(same, "step " + std::to_string(i + 1) + " of " + printable(again));
    }
    return 0;
}
