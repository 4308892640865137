// File, Export CSV...: the results kept since start-up or the last Reset or New, written as
// comma-separated values into a file the user chooses, with the phase function in a second file
// beside it. Both files are written through the file service as every save is, together: both
// are the complete export or both their old selves, and only regular files the user may write
// are replaced.
// The results file and the display are not touched.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mainwindow/main_window.h"
#include "mainwindow/window_messages.h"
#include "platform/file_replace.h"
#include "platform/replace_question.h"

namespace orvane {

namespace fs = std::filesystem;

void MainWindow::exportCommand()
{
    if (m_window == nullptr)
        return;
    if (m_export.empty()) {
        m_window->messageBox(NothingToExportText, ExportCaption, MessageStyle::OkExclamation);
        return;
    }
    const bool phase = m_export.hasPhaseFunction();
    for (;;) {
        const std::optional<std::string> chosen = m_window->saveFileDialog("results.csv");
        if (!chosen)
            return;
        std::vector<std::string> targets{*chosen};
        if (phase)
            targets.push_back(phaseTablePath(fs::path(*chosen)).string());

        if (std::any_of(targets.begin(), targets.end(), [this](const std::string& target) {
                return refuseTarget(target, "Results not exported.", ExportFailedCaption);
            }))
            continue;
        // The phase file beside the chosen one is asked about too: it is replaced as well.
        const ReplaceAnswer answer = askToReplace(
            *m_window, targets,
            [this](const std::string& target) { return overwriteQuestion(build(), target); },
            OverwriteCaption);
        if (answer == ReplaceAnswer::Stop)
            return;
        if (answer == ReplaceAnswer::ChooseAgain)
            continue;

        // A phase file that is a link to the chosen file would replace the results with the
        // phase function: that name is refused before anything is written.
        std::error_code sameError;
        if (targets.size() > 1 && fs::equivalent(targets[0], targets[1], sameError)) {
            m_window->messageBox("Results not exported. " + targets[1] + " leads to " + targets[0] +
                                     ": the phase function would replace the results.\nChoose "
                                     "another name.",
                                 ExportFailedCaption, MessageStyle::OkExclamation);
            continue;
        }
        writeExport(targets);
        return;
    }
}

void MainWindow::writeExport(const std::vector<std::string>& targets)
{
    // Both files are written completely before either replaces its old one, and the old ones are
    // put back on any failure: new results never stand beside an old phase function, nor old
    // results beside a new one.
    std::vector<std::string> contents{m_export.resultsTable()};
    if (targets.size() > 1)
        contents.push_back(m_export.phaseTable());
    const std::vector<fs::path> paths(targets.begin(), targets.end());
    std::string error;
    if (!replaceFilesTogether(paths, contents, "the export", error))
        m_window->messageBox("Results not exported. " + sentence(error) + ".", ExportFailedCaption,
                             MessageStyle::OkExclamation);
}

} // namespace orvane
