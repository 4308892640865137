// File, Export CSV...: the results kept since start-up or the last Reset or New, written as
// comma-separated values into a file the user chooses, with the phase function in a second file
// beside it. Both files are written through the file service as every save is: a file is its
// old self or the complete export, and only regular files the user may write are replaced.
// The results file and the display are not touched.

#include <algorithm>
#include <filesystem>
#include <memory>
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
    // Both files are written completely (or their space reserved, where written in place)
    // before either replaces the old one, so that a full disk or a refusing folder leaves both
    // old files as they were and never pairs new results with an old phase function.
    std::vector<std::string> contents{m_export.resultsTable()};
    if (targets.size() > 1)
        contents.push_back(m_export.phaseTable());
    std::vector<std::unique_ptr<FileReplacement>> files;
    const auto notExported = [&](const FileReplacement& failed) {
        std::string text = "Results not exported. " + sentence(failed.error()) + ".";
        for (std::size_t i = 0; i < files.size(); ++i)
            if (files[i]->damaged())
                text += "\n" + targets[i] +
                        " was written in place and is damaged: it holds part of the export.";
        m_window->messageBox(text, ExportFailedCaption, MessageStyle::OkExclamation);
    };
    for (std::size_t i = 0; i < targets.size(); ++i) {
        files.push_back(std::make_unique<FileReplacement>(fs::path(targets[i])));
        if (!files.back()->reserve(contents[i].size()))
            return notExported(*files.back());
    }
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (!files[i]->write(contents[i]) || !files[i]->prepare())
            return notExported(*files[i]);
    if (!files[0]->commit())
        return notExported(*files[0]);
    if (files.size() < 2 || files[1]->commit())
        return;
    // The results are new, the phase function beside them is not: the old one would be read
    // as theirs, so it goes (or is emptied where its folder keeps the name).
    std::string text = "The results are exported to " + targets[0] +
                       ", but their phase function is not. " + sentence(files[1]->error()) + ".";
    files[1].reset();
    const StaleFileRemoval removal = removeStaleFile(fs::path(targets[1]));
    if (removal.done && removal.emptied)
        text += "\nThe old " + targets[1] +
                " is emptied, so that no earlier phase function stands beside these results.";
    else if (removal.done)
        text += "\nThe old " + targets[1] +
                " is removed, so that no earlier phase function stands beside these results.";
    else
        text += "\n" + targets[1] + " still holds an earlier phase function, which does not " +
                "belong to these results (" + removal.error + ").";
    m_window->messageBox(text, ExportFailedCaption, MessageStyle::OkExclamation);
}

} // namespace orvane
