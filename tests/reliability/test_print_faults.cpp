// A page saved as a PDF file in place of a printer, onto a folder that is read-only or fills
// up: the job must fail, never report a file that is not whole.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "failing_places.h"
#include "platform/canvas.h"
#include "platform/qt/qt_platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A graph-sized image with something on it, so the page is not empty.
std::unique_ptr<Image> drawnImage(Platform& platform)
{
    std::unique_ptr<Image> image = platform.createImage(398, 390);
    Canvas& canvas = image->canvas();
    canvas.selectPen(1);
    for (int x = 0; x < 398; x += 7) {
        canvas.moveTo(x, 0);
        canvas.lineTo(397 - x, 389);
    }
    canvas.selectFixedFont();
    canvas.textOut(10, 16, "Phase Function");
    return image;
}

bool printPage(Platform& platform, const fs::path& file, const Image& image)
{
    std::unique_ptr<PrintJob> job = platform.openPdfPrinter(file.string(), 300);
    if (!job)
        return false;
    return job->startDocument("HardCopy") &&
           job->stretchImage(100, 100, 1194, 1170, image, 398, 390) && job->newFrame() &&
           job->endDocument();
}

TEST(PrintFaults, APdfPageThatCannotBeWrittenWholeIsAFailedJob)
{
    QtPlatform platform;
    test::TemporaryFolder temp;
    const std::unique_ptr<Image> image = drawnImage(platform);

    // Room enough: the page is written whole.
    const fs::path whole = temp.path() / "whole.pdf";
    ASSERT_TRUE(printPage(platform, whole, *image));
    const std::string pdf = test::readFileBytes(whole);
    ASSERT_GT(pdf.size(), 2000u);
    EXPECT_TRUE(pdf.starts_with("%PDF-"));

    // A folder too small for it, holding an earlier page of that name: it stays as it was,
    // and nothing half written is left beside it.
    test::LimitedSpace space(temp.path(), 4096, 1024);
    const fs::path page = space.folder() / "page.pdf";
    test::writeFileBytes(page, "an earlier page");
    space.engage();
    const bool printed = printPage(platform, page, *image);
    space.release();
    EXPECT_FALSE(printed) << "a PDF file of " << fs::file_size(page) << " bytes out of "
                          << pdf.size() << " was reported as printed";
    EXPECT_EQ(test::readFileBytes(page), "an earlier page");
    EXPECT_EQ(test::entryNames(space.folder()), std::vector<std::string>{"page.pdf"});

    // With room, the same page replaces it whole.
    ASSERT_TRUE(printPage(platform, whole, *image));
    EXPECT_EQ(test::readFileBytes(whole).size(), pdf.size());

    const auto readOnly = test::ReadOnlyFolder::make(temp.path(), "", "");
    if (readOnly) {
        EXPECT_FALSE(printPage(platform, readOnly->folder() / "page.pdf", *image));
    }
}

// A page is saved only onto what a save may replace: a FIFO fails at once (no one waits on it)
// and a write-protected file stays as it was.
TEST(PrintFaults, APdfPageOntoAFifoOrAWriteProtectedFileFailsAndChangesNothing)
{
    QtPlatform platform;
    test::TemporaryFolder temp;
    const std::unique_ptr<Image> image = drawnImage(platform);
    const fs::path fifo = temp.path() / "pipe.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    EXPECT_FALSE(printPage(platform, fifo, *image));
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);

    const fs::path kept = temp.path() / "kept.pdf";
    test::writeFileBytes(kept, "an earlier page");
    fs::permissions(kept, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(printPage(platform, kept, *image));
    EXPECT_EQ(test::readFileBytes(kept), "an earlier page");
    EXPECT_EQ(test::entryNames(temp.path()), (std::vector<std::string>{"kept.pdf", "pipe.pdf"}));
}

} // namespace
} // namespace orvane
