#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <span>
#include <string_view>

#include "batch/session_script.h"
#include "platform/picture.h"
#include "run/build_variant.h"

namespace orvane::batch {

// How a session runs.
struct SessionOptions
{
    Build build = Build::Current8a;
    // After a step fails, go on with the next one (the exit status still says it failed).
    bool keepGoing = false;
    // Answer Yes to the questions whether to save the settings file (else No).
    bool saveSettings = false;
    // Where the settings file is read and written; empty: the programs' settings directory.
    std::filesystem::path settingsDirectory;
    // What makes the graph steps' pictures, asked for at the first graph step (it must live
    // to the session's end). Without it, or when it gives null, the scripted backend's own:
    // PNG only, every character of text a solid box, pixel for pixel the same everywhere.
    std::function<PictureMaker*()> pictures;
};

// Exit statuses of the session command.
inline constexpr int SessionSucceeded = 0;
inline constexpr int SessionStepFailed = 1; // a step did not do what it asked
inline constexpr int SessionUsageError = 2; // bad arguments or mistakes in the script: nothing ran

// Runs a script that has no problems on the real main window of the chosen build, hosted by the
// scripted backend, so that every file it saves holds what the program's menus would have saved:
//   - a mode or options step opens that dialog with its menu command, types each text into its
//     field (check boxes on or off) and presses OK. When the dialog stays open (OK refused),
//     the next step must be retry (type, press OK again) or cancel (press Cancel); any other
//     step, or the end of the script, fails the step: the dialog is cancelled and the session
//     stops, or goes on with that step under keepGoing;
//   - run, reset and new are the menu commands; a run that shows a message (no mode chosen, the
//     engine failed, the results file failed) fails;
//   - save chooses File, Save as... with FILE as the chosen name (relative names from the
//     current directory; "-" copies the saved bytes to out), answering Yes when asked whether
//     to replace it; any other message during the save fails it;
//   - export chooses File, Export CSV... as save chooses Save as...;
//   - graph chooses that graph's command of the Graph menu; once its window has painted, its
//     graph is drawn anew by its own drawing code as a picture of the window's size, written
//     to FILE (an SVG or PDF file by the extension .svg or .pdf, else a PNG; "-": a PNG to out),
//     and the window is closed as by its close box. A message instead of a window fails the
//     step, and so does a picture that cannot be made or written.
// Every message box is written to err as "caption: text" as it appears; the runner's own
// reports are written as "orvane-batch: line N: ...". The results file lives in a private
// temporary directory for the session's length. Returns SessionSucceeded or SessionStepFailed.
int runSession(const SessionScript& script, const SessionOptions& options, std::ostream& out,
               std::ostream& err);

// "orvane-batch session [--build 8a|7p] [--keep-going] [--save-settings] [SCRIPT]": reads the
// script from the file SCRIPT (standard input in without it, or with "-"), reports every
// problem of the script with its line and runs nothing then, else runs it. Returns the exit
// status. With catchSignals, termination signals are caught once the script is read (before,
// they end the process at once: nothing needs cleaning up then); a caught one stops the session
// after the step it came in, its private folder is removed, and caughtTerminationSignal() tells
// the caller which signal to end by. pictures makes the graph steps' pictures (see
// SessionOptions).
int sessionCommand(std::span<const std::string_view> arguments, std::istream& in, std::ostream& out,
                   std::ostream& err, bool catchSignals = false,
                   std::function<PictureMaker*()> pictures = {});

// The text of "orvane-batch session --help".
extern const std::string_view SessionHelp;

} // namespace orvane::batch
