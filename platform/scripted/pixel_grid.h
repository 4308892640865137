#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// A simple raster of width x height grey pixels (0 black, 255 white), origin top-left. Drawing
// outside the grid is cut off at its edges.
class PixelGrid
{
public:
    static constexpr std::uint8_t Black = 0;
    static constexpr std::uint8_t White = 255;

    PixelGrid() = default;
    // A white grid; negative sizes count as 0.
    PixelGrid(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The pixel at (x, y); White outside the grid.
    std::uint8_t pixel(int x, int y) const;
    void setPixel(int x, int y, std::uint8_t value);
    void fillRect(int x, int y, int width, int height, std::uint8_t value);

    // A line by Bresenham's algorithm from (x0, y0) towards (x1, y1), the end point not drawn;
    // a pen wider than 1 draws a penWidth x penWidth square at every point.
    void drawLine(int x0, int y0, int x1, int y1, int penWidth);
    // Text as boxes: an opaque white cell of cellWidth x cellHeight per character, from (x, y),
    // with a black box inset by one pixel for every character but the blank.
    void drawTextBoxes(int x, int y, const std::string& text, int cellWidth, int cellHeight);
    // Copies width x height pixels of source from (sourceX, sourceY) to (x, y).
    void copyFrom(const PixelGrid& source, int sourceX, int sourceY, int x, int y, int width,
                  int height);
    // Copies sourceWidth x sourceHeight pixels of source from (0, 0) onto the rectangle
    // (x, y, width, height), nearest pixel.
    void stretchFrom(const PixelGrid& source, int sourceWidth, int sourceHeight, int x, int y,
                     int width, int height);

    // The rows top to bottom as text, '#' for a dark pixel (below 128) and '.' for a light one,
    // each row followed by '\n'. For small grids in tests.
    std::string toAscii() const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_pixels;
};

// The grid as a PNG file: 8-bit greyscale, uncompressed (stored) deflate blocks.
std::vector<std::uint8_t> encodePng(const PixelGrid& grid);
// Replaces path with encodePng(grid) through the file service (whole or not at all; a FIFO, a
// device or a write-protected file is refused); on failure returns false with the reason in
// error.
bool writePng(const std::string& path, const PixelGrid& grid, std::string& error);

} // namespace orvane
