#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/result_tables.h"
#include "run/run_output.h"
#include "run/scattering_engine.h"
#include "tests/support/golden_file.h"

namespace orvane::test {

// A RunOutput that keeps everything: the results file as its bytes, the display lines, the
// edit-control placements, and a transcript of every call in order (without the file lines),
// which golden files hold for review.
struct RunRecorder : RunOutput
{
    struct DisplayLine
    {
        std::int64_t number;
        std::string text;
    };
    struct Placement
    {
        std::string text;
        std::int64_t lineNumber;
    };

    std::string file;
    std::vector<std::string> fileLines;
    std::vector<DisplayLine> display;
    std::vector<Placement> placements;
    std::vector<std::string> messages; // "caption: text"
    int repaints = 0;
    int dataChangedCount = 0;
    std::string transcript;

    void addDisplayLine(std::int64_t number, std::string_view text) override
    {
        display.push_back({number, std::string(text)});
        // The tail is cut at the length of the visible part, so this split is right only while
        // visibleDisplayText returns the beginning of the text.
        const auto visible = visibleDisplayText(text);
        transcript += std::to_string(number) + " |" + std::string(visible) + "|" +
                      controlsShown(text.substr(visible.size())) + "\n";
    }
    void writeFileLine(std::string_view text) override
    {
        // The same line is kept twice: bare in fileLines, and with its CR LF in file. A text of
        // "ab" adds two characters to the first and four bytes to the second.
        fileLines.emplace_back(text);
        file += text;
        file += "\r\n";
    }
    void placeEditText(std::string_view text, std::int64_t lineNumber) override
    {
        placements.push_back({std::string(text), lineNumber});
        transcript += "edit @" + std::to_string(lineNumber) + " |" + controlsShown(text) + "|\n";
    }
    void repaintNow() override
    {
        ++repaints;
        transcript += "repaint\n";
    }
    void scrollToNewestLines(std::int64_t lineCount) override
    {
        transcript += "scroll to newest of " + std::to_string(lineCount) + "\n";
    }
    void showMessage(std::string_view text, std::string_view caption) override
    {
        messages.push_back(std::string(caption) + ": " + std::string(text));
        transcript += "message [" + std::string(caption) + "] " + std::string(text) + "\n";
    }
    void setDataChanged() override
    {
        ++dataChangedCount;
        transcript += "dataChanged\n";
    }

    std::vector<std::string> displayTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& line : display)
            texts.push_back(line.text);
        return texts;
    }
};

// Wraps an engine and fails its call number failAt (1-based) as the engine does: engineError
// 1 and nothing else written.
struct FailingEngine : ScatteringEngine
{
    ScatteringEngine& inner;
    int failAt;
    int calls = 0;

    FailingEngine(ScatteringEngine& engine, int failingCall) : inner(engine), failAt(failingCall) {}
    void mieg8p(const float& m, const float& k, const float& x, float& qExt, float& qSca,
                float& qBak, float& qAbs, AngleArray& phaseFunction, const AngleArray& angleCosine,
                const std::int16_t& angleCount, std::int16_t& engineError) override
    {
        // The count goes up before the comparison, so the first call is number 1 and a failAt of 0
        // matches no call. With failAt 3, calls 1 and 2 pass through, call 3 fails, and later
        // calls pass through again.
        if (++calls == failAt) {
            engineError = 1;
            return;
        }
        inner.mieg8p(m, k, x, qExt, qSca, qBak, qAbs, phaseFunction, angleCosine, angleCount,
                     engineError);
    }
};

} // namespace orvane::test
