#pragma once

#include <string>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace orvane::test {

// The first page of pdf rendered at dotsPerInch by poppler's pdftoppm, in grey; a null image
// (and a test failure) when that does not work.
inline QImage renderPdfPage(const QString& pdf, int dotsPerInch, const QDir& workDir)
{
    const QString prefix = workDir.filePath(QStringLiteral("page"));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dotsPerInch), QStringLiteral("-gray"),
                  QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                  QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix});
    if (!render.waitForFinished(30000) || render.exitStatus() != QProcess::NormalExit ||
        render.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm (poppler-utils) could not render " << pdf.toStdString() << ": "
                      << render.errorString().toStdString() << " "
                      << render.readAllStandardError().toStdString();
        return {};
    }
    return QImage(prefix + QStringLiteral(".pgm"));
}

inline bool darkAt(const QImage& page, int x, int y)
{
    return page.valid(x, y) && qGray(page.pixel(x, y)) < 128;
}

// The plot frame of a graph, (70, 40) to (350, 340) in the graph's pixels, printed with the
// scale factors and offsets given, lands where they put it on page (one page pixel per printer
// dot): each of its four edges is dark along its whole length, within one pixel of where it
// belongs (renderers may add a pixel at the right and bottom), and the page just outside its
// top and left edges is light.
inline void expectFrameAt(const QImage& page, double xScale, double yScale, int xOffset,
                          int yOffset)
{
    ASSERT_FALSE(page.isNull());
    const int left = xOffset + static_cast<int>(70 * xScale);
    const int right = xOffset + static_cast<int>(350 * xScale);
    const int top = yOffset + static_cast<int>(40 * yScale);
    const int bottom = yOffset + static_cast<int>(340 * yScale);
    auto rowDark = [&](int y, int from, int to) {
        for (int x = from; x <= to; ++x)
            if (!darkAt(page, x, y - 1) && !darkAt(page, x, y) && !darkAt(page, x, y + 1))
                return false;
        return true;
    };
    auto columnDark = [&](int x, int from, int to) {
        for (int y = from; y <= to; ++y)
            if (!darkAt(page, x - 1, y) && !darkAt(page, x, y) && !darkAt(page, x + 1, y))
                return false;
        return true;
    };
    EXPECT_TRUE(rowDark(top, left + 2, right - 2)) << "top edge at y " << top;
    EXPECT_TRUE(rowDark(bottom, left + 2, right - 2)) << "bottom edge at y " << bottom;
    EXPECT_TRUE(columnDark(left, top + 2, bottom - 2)) << "left edge at x " << left;
    EXPECT_TRUE(columnDark(right, top + 2, bottom - 2)) << "right edge at x " << right;
    // Two pixels above the frame, right of the title, and two left of it, between the top two
    // ticks of the y axis, the page is empty: the frame is not shifted up or left.
    bool clearAbove = true;
    for (int x = xOffset + static_cast<int>(120 * xScale); x < right - 2; ++x)
        clearAbove = clearAbove && !darkAt(page, x, top - 2);
    EXPECT_TRUE(clearAbove) << "nothing above the top edge at y " << top - 2;
    bool clearLeft = true;
    for (int y = top + 5; y < top + static_cast<int>(60 * yScale) - 5; ++y)
        clearLeft = clearLeft && !darkAt(page, left - 2, y);
    EXPECT_TRUE(clearLeft) << "nothing left of the left edge at x " << left - 2;
}

} // namespace orvane::test
