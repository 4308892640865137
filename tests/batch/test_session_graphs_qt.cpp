// The pictures "orvane-batch session" writes of graphs, read back with Qt's own PNG reader and
// checked pixel by pixel: the frame, and the curve through the values the same session saved.

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "batch/session_runner.h"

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

// The session of tests/data/session/all_graphs.session, run in a fresh current directory with
// an empty settings directory; both are put back afterwards.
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

        const std::string script = std::string(ORVANE_SESSION_SCRIPTS) + "/all_graphs.session";
        const std::vector<std::string_view> arguments{script};
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(batch::sessionCommand(arguments, in, out, err), batch::SessionSucceeded)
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
        // The phase function's decade labels, drawn later at (8, tick - 8) in cells 16 high
        // that reach x 71, cover the left end: on its four decades, 75 pixels each, the blank
        // top and bottom rows of their cells cross the left edge.
        const bool phase = graph.column == 0;
        const auto underLabel = [&](int y) {
            return phase && ((y - 32) % 75 == 0 || (y - 32) % 75 == 15);
        };
        for (int x = phase ? 72 : 70; x <= 350; ++x) {
            EXPECT_TRUE(isDark(image, x, 340)) << "bottom edge at x " << x;
            EXPECT_EQ(isDark(image, x, 40), x < 350) << "top edge at x " << x;
        }
        for (int y = 41; y <= 340; ++y) {
            EXPECT_EQ(isDark(image, 70, y), !underLabel(y)) << "left edge at y " << y;
            EXPECT_TRUE(isDark(image, 350, y)) << "right edge at y " << y;
        }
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

} // namespace
} // namespace orvane
