// File, Export CSV...: the results kept since start-up or the last Reset or New, written as
// comma-separated values into a file the user chooses, with the phase function in a second file
// beside it. Both files are written through the file service as every save is: a file is its
// old self or the complete export, and only regular files the user may write are replaced.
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
                return refuseTarget(target, "Results not exported.");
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

        // A phase file that is a link to the chosen file would replace the results just
        // written: that name is refused, before anything is written where the link already
        // leads there and after the results where it led nowhere until they were written.
        const auto phaseReplacesResults = [&targets] {
            std::error_code sameError;
            return targets.size() > 1 && fs::equivalent(targets[0], targets[1], sameError);
        };
        const std::string sameFileText = (targets.size() > 1 ? targets[1] : "") + " leads to " +
                                         targets[0] +
                                         ": the phase function would replace the results";
        if (phaseReplacesResults()) {
            m_window->messageBox("Results not exported. " + sameFileText +
                                     ".\nChoose another name.",
                                 SaveFailedCaption, MessageStyle::OkExclamation);
            continue;
        }

        std::string error;
        if (!replaceFileContent(fs::path(targets[0]), m_export.resultsTable(), error)) {
            m_window->messageBox("Results not exported. " + sentence(error) + ".",
                                 ExportFailedCaption, MessageStyle::OkExclamation);
            return;
        }
        if (phase && phaseReplacesResults())
            m_window->messageBox("The results are exported to " + targets[0] +
                                     ", but their phase function is not: " + sameFileText + ".",
                                 ExportFailedCaption, MessageStyle::OkExclamation);
        else if (phase && !replaceFileContent(fs::path(targets[1]), m_export.phaseTable(), error))
            m_window->messageBox("The results are exported to " + targets[0] +
                                     ", but their phase function is not. " + sentence(error) + ".",
                                 ExportFailedCaption, MessageStyle::OkExclamation);
        return;
    }
}

} // namespace orvane
