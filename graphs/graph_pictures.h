#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.h"
#include "platform/platform.h"

namespace orvane {

class GraphWindow;

// A saved PNG goes out at the window's pixels and, beside it, at this many times them.
inline constexpr int LargePictureScale = 4;

// The file of the large PNG beside path: "/a/q.png" -> "/a/q@4x.png".
std::filesystem::path largePicturePath(const std::filesystem::path& png);

// One file a picture save writes.
struct PictureFile
{
    std::string path;
    PictureRequest request;
};

// The files "Save picture as..." writes for path in format, for a graph of width x height
// pixels: a PNG at scale 1 and its large companion, or one SVG or PDF.
std::vector<PictureFile> pictureFiles(const std::string& path, PictureFormat format, int width,
                                      int height);

// The size of window's graph in pixels: that of its off-screen image once it has painted,
// else its client area; nothing while it has no size.
std::optional<std::pair<int, int>> graphPictureSize(GraphWindow& window);

// The bytes of a picture of window's graph, drawn anew from the current data by the window's
// own drawing code through platform's picture maker. Nothing, with error saying why, when the
// platform makes no pictures of that kind.
std::optional<std::string> makeGraphPicture(GraphWindow& window, Platform& platform,
                                            const PictureRequest& request, std::string& error);

// Makes the picture of file and replaces file.path with it through the file service; false
// with error (which names the file) when either fails.
bool writeGraphPicture(GraphWindow& window, Platform& platform, const PictureFile& file,
                       std::string& error);

// Makes every picture of files, then replaces the files with them all or none: each goes to a
// temporary file beside its target (the space for all of them reserved first), and only when
// all are complete do they take their names, the old files kept aside until the last one has.
// On any failure what this save made is removed and the old files are put back. False with
// error, which names the file that failed and why, then says that the files are left as they
// were, or which one could not be: "cannot write /a/q@4x.png: File too large.\n/a/q.png and
// /a/q@4x.png are left as they were".
bool writeGraphPictures(GraphWindow& window, Platform& platform,
                        const std::vector<PictureFile>& files, std::string& error);

// Texts of "Save picture as..." (they are owned by the graph window).
inline constexpr std::string_view SavePictureCaption = "Save Picture";
inline constexpr std::string_view PictureNameText =
    "A picture's file name ends in .png, .svg or .pdf, which chooses its kind.";
inline constexpr std::string_view NoPicturesText = "Pictures cannot be made on this system.";

// Command 604 "Save picture as...": the file dialog until the user names a .png, .svg or .pdf
// file that may be written, the question before any existing file is replaced (the large PNG
// beside a PNG too), then the pictures, both or neither. A failure is reported with the file and
// the reason.
void savePictureCommand(GraphWindow& window, Platform& platform);

} // namespace orvane
