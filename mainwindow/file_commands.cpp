// The File menu, Reset and the can-close query of the main window.
//
// A save copies the results file completely into the chosen file (through a temporary file that
// is renamed over it, or in place where that would change the file's owner or links) before the
// results file is emptied, so a failed save never loses results: it is reported with the file
// name and the reason, and the results stay for the next save. Only regular files that the user
// may write are saved to; anything else is refused before the overwrite question.

#include <filesystem>
#include <string>

#include "mainwindow/main_window.h"
#include "mainwindow/window_messages.h"
#include "platform/file_replace.h"

namespace orvane {

namespace fs = std::filesystem;

void MainWindow::resetCommand()
{
    m_lineStore.clear();
    m_export.clear();
    m_state.counters.reset();
    m_dataChanged = false;
    if (m_window != nullptr) {
        if (current()) {
            m_window->scrollTo(0, 0);
            updateScrollRange();
        } else {
            m_window->editClear();
            m_editSeparatorLines = 0;
        }
    }
    m_state.run.sizesAvailable = false;
    m_state.graphs.reset();
    repaintNow();
}

void MainWindow::newCommand()
{
    m_lineStore.clear();
    resetCommand();
}

void MainWindow::saveCommand()
{
    if (!resultsAvailable())
        return;
    for (;;) {
        m_fileName.clear();
        std::optional<std::string> chosen = m_window->saveFileDialog(m_fileName);
        if (!chosen)
            return;
        m_fileName = *chosen;
        if (refuseTarget(m_fileName))
            continue;
        if (!ConfirmOverwrite(m_fileName)) {
            WriteResults();
            return;
        }
        if (m_overwriteAnswer == MessageAnswer::Cancel)
            return;
    }
}

void MainWindow::exitCommand()
{
    if (m_window != nullptr && canClose())
        m_window->destroy();
}

bool MainWindow::canClose()
{
    // Reset and New clear dataChanged but leave the results in the results file for the next
    // save; closing deletes that file, so its results are offered for saving as well.
    const bool unsavedResults = m_results.isOpen() && m_results.size() > 0;
    if ((!m_dataChanged && !unsavedResults) || m_window == nullptr)
        return true;
    if (m_window->messageBox("Do you want to save?", "Data have changed!",
                             MessageStyle::YesNoQuestion) != MessageAnswer::Yes)
        return true;
    // Nothing that could be saved: the user has been told, and decides again at the next close.
    if (!resultsAvailable())
        return false;
    for (;;) {
        m_fileName.clear();
        std::optional<std::string> chosen = m_window->saveFileDialog(m_fileName);
        if (!chosen)
            return false;
        m_fileName = *chosen;
        if (refuseTarget(m_fileName))
            continue;
        // A refused overwrite, and a save that failed, ask for another name.
        if (!ConfirmOverwrite(m_fileName) && WriteResults())
            return true;
    }
}

bool MainWindow::ConfirmOverwrite(const std::string& chosenFile)
{
    // The file dialog gives a full path, so the only file a save can replace is that one: no
    // other place is searched, and nothing is asked about a file that would stay untouched.
    // A link counts as a file there, even one that leads nowhere: the save replaces it.
    if (!saveTargetExists(fs::path(chosenFile)))
        return false;
    m_overwriteAnswer = m_window->messageBox(overwriteQuestion(build(), chosenFile),
                                             OverwriteCaption, MessageStyle::YesNoCancelQuestion);
    return m_overwriteAnswer != MessageAnswer::Yes;
}

bool MainWindow::WriteResults()
{
    if (!m_results.copyTo(fs::path(m_fileName))) {
        std::string text = "Results not saved. " + sentence(m_results.error()) + ".";
        if (m_results.targetDamaged())
            text += "\n" + m_fileName + " was written in place and is damaged: it holds part of " +
                    "the results, not its old content.";
        text += m_results.lostToAnotherProgram()
                    ? "\nThe results since the last save are lost: another program wrote over "
                      "them. The results file starts afresh for the next runs."
                    : "\nThey are kept for the next save.";
        m_window->messageBox(text, SaveFailedCaption, MessageStyle::OkExclamation);
        return false;
    }
    if (m_results.incomplete()) {
        // What the file kept is saved; the user learns where the saved results stop.
        const std::uint64_t kept = m_results.linesOnDisk();
        m_window->messageBox(
            "Results saved in " + m_fileName + ", but incomplete: the results file lost lines (" +
                m_results.error() + ").\nThe saved file holds the first " + std::to_string(kept) +
                " lines and lacks every line from line " + std::to_string(kept + 1) + " on.",
            ResultsFileCaption, MessageStyle::OkExclamation);
    }
    if (m_results.clear()) {
        m_resultsFailureShown = false;
    } else {
        // The copy is complete; only the emptying failed, so the next save repeats these lines.
        m_window->messageBox("Results saved in " + m_fileName + ", but " + m_results.error() +
                                 ".\nThe next save will hold them again.",
                             ResultsFileCaption, MessageStyle::OkExclamation);
    }
    m_dataChanged = false;
    return true;
}

bool MainWindow::resultsAvailable()
{
    // A file that lost lines still holds those before the first lost one: they are saved.
    if (m_results.isOpen())
        return true;
    std::string reason = m_results.error();
    if (reason.empty())
        reason = "the results file " + m_results.path().string() + " is not available";
    m_window->messageBox("The results cannot be saved. " + sentence(reason) + ".",
                         SaveFailedCaption, MessageStyle::OkExclamation);
    return false;
}

bool MainWindow::refuseTarget(const std::string& chosenFile, std::string_view notDone,
                              std::string_view caption)
{
    // The results files first, by any name or link that leads to them, for the clearer
    // message; the file service refuses them too, as it refuses any file a program holds.
    if (m_results.isSameFile(fs::path(chosenFile))) {
        m_window->messageBox(chosenFile +
                                 " is the results file itself: saving onto it would destroy the "
                                 "results.\nChoose another name.",
                             caption, MessageStyle::OkExclamation);
        return true;
    }
    if (ResultsFile::heldByAnotherProgram(fs::path(chosenFile))) {
        m_window->messageBox(chosenFile +
                                 " is the results file of another running Orvane (under this name "
                                 "or another): saving onto it would destroy its results.\nChoose "
                                 "another name.",
                             caption, MessageStyle::OkExclamation);
        return true;
    }
    if (const std::string refusal = saveRefusal(fs::path(chosenFile)); !refusal.empty()) {
        m_window->messageBox(std::string(notDone) + " " + sentence(refusal) +
                                 ".\nChoose another name.",
                             caption, MessageStyle::OkExclamation);
        return true;
    }
    return false;
}

} // namespace orvane
