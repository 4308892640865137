// The pictures "orvane-batch session" writes of graphs with real text, drawn with Qt on its
// offscreen platform as orvane-batch draws them: PNG files read back with Qt's own reader and
// checked pixel by pixel (the frame, the curve through the values the same session saved, text
// that is text), an SVG parsed as XML and a PDF rendered back with pdftoppm.

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "batch/session_runner.h"
#include "platform/qt/qt_picture.h"
#include "tests/graphs/pdf_page.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

bool isDark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// Whether a pixel within one of (x, y) is dark.
bool darkNear(const QImage& image, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (isDark(image, x + dx, y + dy))
                return true;
    return false;
}

// The size rows of a results file: "size ext sca abs bak m k", seven numbers a line.
std::vector<std::vector<double>> sizeRows(const std::string& path)
{
    std::vector<std::vector<double>> rows;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<double> numbers;
        for (double value = 0; words >> value;)
            numbers.push_back(value);
        if (words.eof() && numbers.size() == 7)
            rows.push_back(numbers);
    }
    return rows;
}

// The session of tests/data/session/graphs_with_text.session, run in a fresh current directory
// with an empty settings directory; both are put back afterwards.
class SessionPictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath("settings"));
        m_oldDirectory = QDir::currentPath();
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            m_oldConfig = config;
        ::setenv("XDG_CONFIG_HOME", m_root.filePath("settings").toLocal8Bit().constData(), 1);
        QDir::setCurrent(m_root.path());

        const std::string script =
            std::string(ORVANE_SESSION_SCRIPTS) + "/graphs_with_text.session";
        const std::vector<std::string_view> arguments{script};
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        static OffscreenPictureMaker pictures;
        ASSERT_EQ(batch::sessionCommand(arguments, in, out, err, false, [] { return &pictures; }),
                  batch::SessionSucceeded)
            << err.str();
    }
    void TearDown() override
    {
        QDir::setCurrent(m_oldDirectory);
        if (m_oldConfig)
            ::setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    std::string path(const char* name) const { return m_root.filePath(name).toStdString(); }

    QTemporaryDir m_root;
    QString m_oldDirectory;
    std::optional<std::string> m_oldConfig;
};

TEST_F(SessionPictures, EveryGraphShowsItsFrameAndItsCurve)
{
    const std::vector<std::vector<double>> rows = sizeRows(path("results.txt"));
    ASSERT_EQ(rows.size(), 10u);
    struct Graph
    {
        const char* file;
        int column; // of the quantity in the size rows; 0 for the phase function
    };
    const Graph graphs[] = {{"extinction.png", 1},
                            {"scattering.png", 2},
                            {"absorption.png", 3},
                            {"backscatter.png", 4},
                            {"phase.png", 0}};
    for (const Graph& graph : graphs) {
        SCOPED_TRACE(graph.file);
        const QImage image(QString::fromStdString(path(graph.file)));
        ASSERT_FALSE(image.isNull()) << "Qt cannot read the picture";
        EXPECT_TRUE(image.isGrayscale());
        ASSERT_EQ(image.size(), QSize(398, 390)) << "the graph window's inside";

        // Each frame line leaves its end point to the next, so the top right corner stays unset.
        // The phase function's decade labels, drawn later at (8, tick - 8) on four decades of
        // 75 pixels each, cover the left edge with their white cells where they reach it (in
        // the program's font they may not).
        const bool phase = graph.column == 0;
        const QFontMetrics metrics(QApplication::font());
        const int labelEnd = 8 + metrics.horizontalAdvance(" 1.0E+01");
        const auto underLabel = [&](int y) {
            for (int tick = 340; tick >= 40 && phase && labelEnd > 70; tick -= 75)
                if (y >= tick - 8 && y < tick - 8 + metrics.height())
                    return true;
            return false;
        };
        for (int x = phase ? std::max(70, labelEnd) : 70; x <= 350; ++x) {
            EXPECT_TRUE(isDark(image, x, 340)) << "bottom edge at x " << x;
            EXPECT_EQ(isDark(image, x, 40), x < 350) << "top edge at x " << x;
        }
        for (int y = 41; y <= 340; ++y) {
            if (!underLabel(y)) {
                EXPECT_TRUE(isDark(image, 70, y)) << "left edge at y " << y;
            }
            EXPECT_TRUE(isDark(image, 350, y)) << "right edge at y " << y;
        }
        // The legend is text: glyphs smoothed into greys, most of each line's cell white, not
        // the solid boxes of the text-free pictures.
        int grey = 0;
        int dark = 0;
        int pixels = 0;
        for (int y = 44; y < 44 + 3 * metrics.height(); ++y)
            for (int x = 232; x < 348; ++x, ++pixels) {
                const int level = qGray(image.pixel(x, y));
                grey += level > 40 && level < 215 ? 1 : 0;
                dark += level < 128 ? 1 : 0;
            }
        EXPECT_GT(grey, 20) << "no smoothed glyphs in the legend";
        EXPECT_GT(dark, 20) << "no legend";
        EXPECT_LT(dark, pixels / 3) << "the legend is boxes";

        // Beside the edges, halfway along them, nothing is drawn.
        for (const auto& [x, y] : {std::pair{71, 200}, {349, 200}, {175, 39}, {175, 41}})
            EXPECT_FALSE(isDark(image, x, y)) << x << "," << y;

        if (!phase) {
            // Sizes 1 to 10 across the 280 pixels, efficiencies on 60 pixels a unit up from the
            // bottom edge. Every point but the last starts a line, so it is drawn; the first
            // lies on the left edge.
            for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
                const double size = rows[i][0];
                const double q = rows[i][static_cast<std::size_t>(graph.column)];
                const int x = 70 + static_cast<int>((size - 1) * 280 / 9);
                const int y = static_cast<int>(340 - 60 * q);
                EXPECT_TRUE(darkNear(image, x, y)) << "size " << size << " at " << x << "," << y;
            }
        } else {
            // The curve runs unbroken from 0 degrees, on the left edge, through 90 degrees at
            // x 210 to the legend: every column of the plot has a dark pixel above the ticks.
            for (int x = 75; x < 230; ++x) {
                bool curve = false;
                for (int y = 41; y <= 337 && !curve; ++y)
                    curve = isDark(image, x, y);
                EXPECT_TRUE(curve) << "no curve at x " << x;
            }
        }
    }
}

TEST_F(SessionPictures, SvgAndPdfByTheFilesExtension)
{
    // The SVG: the window's size as its view, the texts as text.
    QFile svgFile(QString::fromStdString(path("extinction.svg")));
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&svgFile);
    QStringList texts;
    while (!svg.atEnd()) {
        if (svg.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (svg.name() == QStringLiteral("svg")) {
            EXPECT_EQ(svg.attributes().value("viewBox").toString(), "0 0 398 390");
        }
        if (svg.name() == QStringLiteral("text"))
            texts << svg.readElementText();
    }
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    EXPECT_TRUE(texts.contains("Q(ext)")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Size parameter (X)")) << texts.join('|').toStdString();

    // The PDF rendered back at the screen's resolution is the PNG of the same graph: the
    // bottom and right edges of its frame, and its size.
    const QImage png(QString::fromStdString(path("phase.png")));
    const QImage page =
        test::renderPdfPage(QString::fromStdString(path("phase.pdf")),
                            QImage(1, 1, QImage::Format_RGB32).logicalDpiX(), QDir(m_root.path()));
    ASSERT_FALSE(page.isNull());
    EXPECT_LE(std::abs(page.width() - png.width()), 1);
    EXPECT_LE(std::abs(page.height() - png.height()), 1);
    for (int x = 80; x < 350; ++x)
        EXPECT_TRUE(isDark(page, x, 340)) << "bottom edge at x " << x;
    for (int y = 41; y < 340; ++y)
        EXPECT_TRUE(isDark(page, 350, y)) << "right edge at y " << y;
    EXPECT_FALSE(isDark(page, 200, 200) && isDark(page, 200, 39));
}

} // namespace
} // namespace orvane
