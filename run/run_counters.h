#pragma once

#include <cstdint>

namespace orvane {

// The counters the run driver shares with the main window, which owns the one instance.
// Line counters are 64-bit so that the numbering of a long session never wraps.
struct RunCounters
{
    // Runs started (past the mode check) since start-up or the last Reset.
    std::int64_t runCount = 0;
    // Data lines added to the display since its last table header.
    std::int64_t pageLineCount = 0;
    // Number of the most recent display line, and the number of lines in the display's store.
    std::int64_t lastLineNumber = 0;
    std::int64_t lineCount = 0;
    // Earlier build only: lines placed in the edit control plus the phase-table lines written
    // to the results file; 0 until the first run after start-up, Reset or New.
    std::int64_t outputLineCount = 0;
    // Whole text lines that fit into the window's client area (kept up to date by the window).
    int pageLength = 0;

    // Reset and New: the display starts afresh; pageLength stays as it is.
    void reset()
    {
        runCount = 0;
        pageLineCount = 0;
        lastLineNumber = 0;
        lineCount = 0;
        outputLineCount = 0;
    }
};

} // namespace orvane
