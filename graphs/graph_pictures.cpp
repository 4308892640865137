/*
 * Turns the graph of a window into picture files, from the choice of a name to the finished write.
 * The save command takes the graph's size, loops over the file dialog until a name passes its
 * checks or the user gives up, expands that name into the list of files to write, and hands the
 * list on. Pictures are made by running the window's own drawing code on the canvas of the
 * platform's picture maker, so they do not depend on the pixels of the off-screen image. Errors
 * travel upwards as text in the error parameter, and the save command shows them.
 */
#include "graph_pictures.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "efficiency_graph.h"
#include "graph_state.h"
#include "graph_window.h"
#include "platform/file_replace.h"
#include "platform/replace_question.h"

namespace orvane {

namespace {

// The file name the dialog offers: the graph's quantity.
std::string_view pictureName(GraphWindow& window, const GraphState& state)
{
    // The phase graph is settled first because graphQuantity describes only the size graph and
    // keeps its value whatever window is asked about.
    if (window.kind() == GraphKind::Phase)
        return "phase.png";
    switch (state.graphQuantity) {
    case QuantitySca:
        return "scattering.png";
    case QuantityAbs:
        return "absorption.png";
    case QuantityBak:
        return "backscatter.png";
    default:
        return "extinction.png";
    }
}

} // namespace

std::filesystem::path largePicturePath(const std::filesystem::path& png)
{
    std::filesystem::path result = png;
    result.replace_filename(png.stem().string() + "@" + std::to_string(LargePictureScale) + "x" +
                            png.extension().string());
    return result;
}

std::vector<PictureFile> pictureFiles(const std::string& path, PictureFormat format, int width,
                                      int height)
{
    // The chosen path comes first; savePictureCommand relies on this when it compares the
    // companion with paths.front(). Both requests carry the same width and height, and only the
    // scale differs.
    std::vector<PictureFile> files{{path, {format, width, height, 1}}};
    if (format == PictureFormat::Png)
        files.push_back(
            {largePicturePath(path).string(), {format, width, height, LargePictureScale}});
    return files;
}

std::optional<std::pair<int, int>> graphPictureSize(GraphWindow& window)
{
    // The image wins over the client area, so a picture keeps the size the graph was last painted
    // at even if the two differ.
    if (const Image* image = window.canvas().bitmap.get())
        return std::pair{image->width(), image->height()};
    const WindowHandle* handle = window.handle();
    if (!handle || handle->clientWidth() <= 0 || handle->clientHeight() <= 0)
        return std::nullopt;
    return std::pair{handle->clientWidth(), handle->clientHeight()};
}

std::optional<std::string> makeGraphPicture(GraphWindow& window, Platform& platform,
                                            const PictureRequest& request, std::string& error)
{
    PictureMaker* maker = platform.pictureMaker();
    if (!maker) {
        error = "pictures cannot be made on this system";
        return std::nullopt;
    }
    // The lambda holds window by reference, so the window must exist for as long as the picture
    // maker may call it.
    return maker->makePicture(
        request, [&window](Canvas& dc) { window.draw(dc); }, error);
}

bool writeGraphPicture(GraphWindow& window, Platform& platform, const PictureFile& file,
                       std::string& error)
{
    const std::optional<std::string> bytes =
        makeGraphPicture(window, platform, file.request, error);
    // The reason from the maker is wrapped with the path here, while a failed replacement passes
    // on the error of replaceFileContent unchanged.
    if (!bytes) {
        error = "cannot make " + file.path + ": " + error;
        return false;
    }
    return replaceFileContent(std::filesystem::path(file.path), *bytes, error);
}

bool writeGraphPictures(GraphWindow& window, Platform& platform,
                        const std::vector<PictureFile>& files, std::string& error)
{
    // Every picture is made before any file is touched.
    std::vector<std::string> pictures;
    // A failure in this loop returns with the disk unchanged, even when earlier pictures were
    // already made.
    for (const PictureFile& file : files) {
        std::optional<std::string> bytes = makeGraphPicture(window, platform, file.request, error);
        if (!bytes) {
            error.insert(0, "cannot make " + file.path + ": ");
            return false;
        }
        pictures.push_back(std::move(*bytes));
    }
    // targets and pictures are matched by index, so both follow the order of files.
    std::vector<std::filesystem::path> targets;
    targets.reserve(files.size());
    for (const PictureFile& file : files)
        targets.emplace_back(file.path);
    return replaceFilesTogether(targets, pictures, "the picture", error);
}

void savePictureCommand(GraphWindow& window, Platform& platform)
{
    WindowHandle* handle = window.handle();
    if (!handle)
        return;
    // Taken once, before the dialog opens, so each attempt in the loop below uses the same size.
    const std::optional<std::pair<int, int>> size = graphPictureSize(window);
    if (!platform.pictureMaker() || !size) {
        handle->messageBox(NoPicturesText, SavePictureCaption, MessageStyle::OkExclamation);
        return;
    }
    const std::string offered(pictureName(window, window.state()));
    // A name that cannot be used leads back to the dialog with the same offered name. The loop
    // ends when the user cancels or stops, or after one attempt to write, whether it succeeds or
    // not.
    for (;;) {
        const std::optional<std::string> chosen = handle->saveFileDialog(offered);
        if (!chosen)
            return;
        const std::optional<PictureFormat> format = pictureFormatOf(*chosen);
        if (!format) {
            handle->messageBox(PictureNameText, SavePictureCaption, MessageStyle::OkExclamation);
            continue;
        }
        const std::vector<PictureFile> files =
            pictureFiles(*chosen, *format, size->first, size->second);
        std::vector<std::string> paths;
        paths.reserve(files.size());
        for (const PictureFile& file : files)
            paths.push_back(file.path);

        // An empty refusal means the path may be written. The companion is checked like the chosen
        // file, and this comes before the overwrite question so that nobody confirms a name that
        // is then turned down.
        const auto refused = std::find_if(paths.begin(), paths.end(), [](const std::string& path) {
            return !saveRefusal(std::filesystem::path(path)).empty();
        });
        if (refused != paths.end()) {
            handle->messageBox("Picture not saved. " +
                                   saveRefusal(std::filesystem::path(*refused)) +
                                   ".\nChoose another name.",
                               SavePictureCaption, MessageStyle::OkExclamation);
            continue;
        }
        // A companion that is a link to the chosen file would replace the picture with the
        // other one: refused before anything is written. (A link that leads nowhere yet is
        // replaced by the file itself, as every save treats it.)
        const auto linked =
            std::find_if(paths.begin() + 1, paths.end(), [&](const std::string& path) {
                std::error_code sameError;
                // The overload with an error code returns false instead of throwing when the files
                // cannot be compared, for example because neither exists yet.
                return std::filesystem::equivalent(paths.front(), path, sameError);
            });
        if (linked != paths.end()) {
            handle->messageBox("Picture not saved. " + *linked + " leads to " + paths.front() +
                                   ": one picture would replace the other.\nChoose another name.",
                               SavePictureCaption, MessageStyle::OkExclamation);
            continue;
        }
        // Stop ends the command and ChooseAgain reopens the dialog; any other answer goes on to
        // write.
        const ReplaceAnswer answer = askToReplace(
            *handle, paths,
            [](const std::string& path) { return "Overwrite file: " + path + " ?"; },
            "* File Already Exists! *");
        if (answer == ReplaceAnswer::Stop)
            return;
        if (answer == ReplaceAnswer::ChooseAgain)
            continue;

        std::string error;
        if (!writeGraphPictures(window, platform, files, error))
            handle->messageBox("Picture not saved. " + error + ".", SavePictureCaption,
                               MessageStyle::OkExclamation);
        return;
    }
}

} // namespace orvane
