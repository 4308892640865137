/*
 * Draws into small pixel grids held in memory and checks the result without a screen or an image
 * library. The drawing tests compare a text dump of the grid, one character per pixel, with
 * pictures typed into the test. The PNG test takes the encoded bytes apart by hand: it walks the
 * chunks, joins the IDAT data, unpacks its stored blocks and looks up single pixels in the scan
 * lines that come out.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scripted/pixel_grid.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(PixelGrid, LinesLeaveOutTheirEndPoint)
{
    struct Row
    {
        const char* name;
        int x0, y0, x1, y1;
        const char* pixels;
    };
    // clang-format off
    const Row rows[] = {
        {"horizontal",  0, 1, 4, 1, "....\n####\n....\n...."},
        {"vertical",    2, 3, 2, 0, "....\n..#.\n..#.\n..#."},
        {"diagonal",    0, 0, 3, 3, "#...\n.#..\n..#.\n...."},
        {"single point", 1, 1, 1, 1, "....\n....\n....\n...."},
        {"cut at edge", -2, 0, 9, 0, "####\n....\n....\n...."},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PixelGrid grid(4, 4);
        // The vertical row runs upwards from y 3 to y 0, so rows 3, 2 and 1 are set and row 0
        // stays blank. The last row runs from x -2 to 9 on a grid 4 wide, so pixels outside must
        // be dropped.
        grid.drawLine(row.x0, row.y0, row.x1, row.y1, 1);
        EXPECT_EQ(grid.toAscii(), std::string(row.pixels) + "\n");
    }
}

TEST(PixelGrid, TextIsOpaqueBoxesAndStretchPicksNearestPixels)
{
    PixelGrid grid(8, 4);
    grid.fillRect(0, 0, 8, 4, PixelGrid::Black);
    // The grid is black beforehand, so each white pixel here was painted by the text. Cells are 3
    // wide: "a" covers columns 0 to 2 with its box in column 1, the blank whitens 3 to 5, and "b"
    // starts at 6 with its box in column 7.
    grid.drawTextBoxes(0, 0, "a b", 3, 4);
    EXPECT_EQ(grid.toAscii(), "........\n"
                              ".#.....#\n"
                              ".#.....#\n"
                              "........\n");

    PixelGrid small(2, 2);
    small.setPixel(1, 0, PixelGrid::Black);
    PixelGrid big(4, 4);
    // Doubling 2 x 2 to 4 x 4 turns each source pixel into a 2 x 2 block, so the black pixel at
    // (1, 0) fills columns 2 and 3 of rows 0 and 1.
    big.stretchFrom(small, 2, 2, 0, 0, 4, 4);
    EXPECT_EQ(big.toAscii(), "..##\n..##\n....\n....\n");
}

// The index is not checked, so the caller must make sure that four bytes follow. Widening before
// the shift keeps a top byte of 0x80 or more out of the sign bit of an int.
std::uint32_t bigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// Reads back what encodePng wrote: chunk lengths, the IHDR fields, and the stored deflate
// blocks of IDAT, whose contents must be the scan lines with their filter bytes.
TEST(PixelGrid, PngHoldsTheScanLinesInStoredBlocks)
{
    for (const int width : {3, 300}) {
        SCOPED_TRACE(width);
        // Each scan line has one filter byte more than its width: 301 * 250 = 75250 bytes exceed
        // the 65535 a stored block can hold, while 4 * 250 = 1000 fit into one.
        PixelGrid grid(width, 250); // 300 x 250 needs two stored blocks
        grid.setPixel(1, 2, PixelGrid::Black);
        const std::vector<std::uint8_t> png = encodePng(grid);

        ASSERT_GE(png.size(), 8U);
        EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1A\n");
        std::vector<std::uint8_t> zlib;
        std::vector<std::string> chunks;
        // A chunk is a length, a type, the data and a checksum, so it takes 12 bytes besides its
        // data. An empty chunk at the very end still passes this test.
        for (std::size_t at = 8; at + 12 <= png.size();) {
            const std::uint32_t length = bigEndian(png, at);
            const std::string type(png.begin() + static_cast<long>(at) + 4,
                                   png.begin() + static_cast<long>(at) + 8);
            chunks.push_back(type);
            if (type == "IHDR") {
                EXPECT_EQ(bigEndian(png, at + 8), static_cast<std::uint32_t>(width));
                EXPECT_EQ(bigEndian(png, at + 12), 250U);
                EXPECT_EQ(png[at + 16], 8);
                EXPECT_EQ(png[at + 17], 0);
            }
            if (type == "IDAT")
                zlib.insert(zlib.end(), png.begin() + static_cast<long>(at) + 8,
                            png.begin() + static_cast<long>(at + 8 + length));
            at += 12 + length;
        }
        EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

        std::vector<std::uint8_t> raw;
        // Skips the two header bytes of the zlib stream.
        std::size_t at = 2;
        bool last = false;
        while (!last && at + 5 <= zlib.size()) {
            last = (zlib[at] & 1) != 0;
            const std::size_t size = zlib[at + 1] | (zlib[at + 2] << 8);
            // The length is stored low byte first and followed by its complement: 1000 is 0x03E8,
            // so the next two bytes must give 0xFC17.
            EXPECT_EQ(size ^ 0xFFFFU, static_cast<std::size_t>(zlib[at + 3] | (zlib[at + 4] << 8)));
            raw.insert(raw.end(), zlib.begin() + static_cast<long>(at) + 5,
                       zlib.begin() + static_cast<long>(at + 5 + size));
            at += 5 + size;
        }
        EXPECT_TRUE(last);
        EXPECT_EQ(at + 4, zlib.size()) << "Adler-32 follows the last block";
        ASSERT_EQ(raw.size(), static_cast<std::size_t>(width + 1) * 250);
        EXPECT_EQ(raw[0], 0) << "filter byte";
        // Row 2 starts at 2 * (width + 1); one more step passes the filter byte and another
        // reaches x = 1. For width 3 that is index 10, and index 9 is the white pixel at x = 0.
        EXPECT_EQ(raw[2 * (width + 1) + 1 + 1], PixelGrid::Black);
        EXPECT_EQ(raw[2 * (width + 1) + 1], PixelGrid::White);
    }
}

} // namespace
} // namespace orvane
