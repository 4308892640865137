#pragma once

#include <cstdint>
#include <string_view>

namespace orvane {

struct RunParameters;

// Where a run's results go: the main window's text display and its results file. The main
// window implements it for both backends; tests record what arrives.
class RunOutput
{
public:
    virtual ~RunOutput() = default;

    // Current build: appends a line to the display's line store. number is the line's place in
    // the display (0 at the top); text is the stored text, at most 83 characters, of which the
    // display draws all but the last three. The run driver numbers the lines and keeps
    // lastLineNumber and lineCount of RunCounters; the store only keeps them.
    virtual void addDisplayLine(std::int64_t number, std::string_view text) = 0;

    // Appends one line to the results file; text comes without its line end, the file adds
    // carriage return and line feed. The run never depends on the write succeeding: the window
    // reports a failed write in its own way.
    virtual void writeFileLine(std::string_view text) = 0;

    // Earlier build: places text in the display's edit control. When the control has a line
    // numbered lineNumber (0-based; the driver passes RunCounters::outputLineCount), text
    // replaces the first character of that line, otherwise it is inserted at the caret.
    virtual void placeEditText(std::string_view text, std::int64_t lineNumber) = 0;

    // Invalidates the whole client area with erasing and updates the window now.
    virtual void repaintNow() = 0;

    // Current build, at the end of a run: when lineCount exceeds the scroller's page height
    // in lines, scrolls the view so that the newest lines stand at the bottom.
    virtual void scrollToNewestLines(std::int64_t lineCount) = 0;

    // A modal message box owned by the main window, with an OK button.
    virtual void showMessage(std::string_view text, std::string_view caption) = 0;

    // Sets the main window's dataChanged flag: there are results that have not been saved.
    virtual void setDataChanged() = 0;

    // The data line of one size went to the results file: run holds that size's data as the
    // line shows it (the values after the cross-section conversion, the normalised phase
    // function on angles 1..angleCount). runNumber counts the runs since start-up or Reset.
    virtual void sizeWritten(const RunParameters& /*run*/, std::int64_t /*runNumber*/) {}
};

} // namespace orvane
