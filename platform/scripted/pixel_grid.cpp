/*
 * Draws into a grid of one-byte grey pixels and gives it out as rows of characters or as a PNG
 * image. Drawing ends in setPixel(), which drops what lies outside the grid, and reading outside
 * gives White, so shapes and copies may reach over the edges. The image is built in memory in
 * three layers, scan lines inside a zlib stream inside PNG chunks, and only then handed on to be
 * written.
 */
#include "platform/scripted/pixel_grid.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/file_replace.h"

namespace orvane {

// A negative size counts as 0 and gives an empty grid.
PixelGrid::PixelGrid(int width, int height)
    : m_width(std::max(0, width)), m_height(std::max(0, height)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), White)
{}

std::uint8_t PixelGrid::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return White;
    return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                    static_cast<std::size_t>(x)];
}

void PixelGrid::setPixel(int x, int y, std::uint8_t value)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
             static_cast<std::size_t>(x)] = value;
}

// Clipping before the loops keeps a rectangle far larger than the grid from costing more than the
// grid itself. With x at -3 and a width of 10, columns 0 to 6 are filled.
void PixelGrid::fillRect(int x, int y, int width, int height, std::uint8_t value)
{
    const int left = std::max(0, x);
    const int top = std::max(0, y);
    const long right = std::min<long>(m_width, static_cast<long>(x) + width);
    const long bottom = std::min<long>(m_height, static_cast<long>(y) + height);
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column)
            setPixel(column, row, value);
}

// Bresenham's algorithm, with one error term for all directions. The end point is not drawn, so a
// line from a point to itself leaves nothing. From (0,0) to (3,1) it sets (0,0), (1,0) and (2,1).
void PixelGrid::drawLine(int x0, int y0, int x1, int y1, int penWidth)
{
    const int size = std::max(1, penWidth);
    // An even pen has its extra pixel to the right and below: a width of 4 covers x - 1 to x + 2.
    const int before = (size - 1) / 2;
    const long dx = std::labs(static_cast<long>(x1) - x0);
    const long dy = -std::labs(static_cast<long>(y1) - y0);
    const int stepX = x0 < x1 ? 1 : -1;
    const int stepY = y0 < y1 ? 1 : -1;
    long error = dx + dy;
    int x = x0;
    int y = y0;
    while (x != x1 || y != y1) {
        if (size == 1)
            setPixel(x, y, Black);
        else
            fillRect(x - before, y - before, size, size, Black);
        // Taken once for both tests, so that the second is not swayed by the change the first one
        // makes. When both hold, the step is diagonal.
        const long twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

// Each byte other than a space becomes a solid box, one pixel inside its cell so that neighbours
// stay apart. A cell less than 3 pixels wide or high shows no box.
void PixelGrid::drawTextBoxes(int x, int y, const std::string& text, int cellWidth, int cellHeight)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int left = x + static_cast<int>(i) * cellWidth;
        fillRect(left, y, cellWidth, cellHeight, White);
        if (text[i] != ' ')
            fillRect(left + 1, y + 1, cellWidth - 2, cellHeight - 2, Black);
    }
}

void PixelGrid::copyFrom(const PixelGrid& source, int sourceX, int sourceY, int x, int y, int width,
                         int height)
{
    // Within one grid the areas may overlap, and pixels already written would be read again, so
    // the source is copied first. For another grid the copy is an empty one and costs nearly
    // nothing.
    const PixelGrid copy = &source == this ? source : PixelGrid();
    const PixelGrid& from = &source == this ? copy : source;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            setPixel(x + column, y + row, from.pixel(sourceX + column, sourceY + row));
}

// Takes the nearest source pixel at or before each place, without blending: 2 columns stretched to
// 5 are read as 0, 0, 0, 1, 1.
void PixelGrid::stretchFrom(const PixelGrid& source, int sourceWidth, int sourceHeight, int x,
                            int y, int width, int height)
{
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    for (int row = 0; row < height; ++row) {
        const int fromRow = static_cast<int>(static_cast<long long>(row) * sourceHeight / height);
        for (int column = 0; column < width; ++column) {
            const int fromColumn =
                static_cast<int>(static_cast<long long>(column) * sourceWidth / width);
            setPixel(x + column, y + row, source.pixel(fromColumn, fromRow));
        }
    }
}

std::string PixelGrid::toAscii() const
{
    std::string rows;
    // The added 1 is the line break that ends each row.
    rows.reserve(static_cast<std::size_t>(m_width + 1) * static_cast<std::size_t>(m_height));
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x)
            rows += pixel(x, y) < 128 ? '#' : '.';
        rows += '\n';
    }
    return rows;
}

namespace {

// The CRC-32 that PNG chunks carry, worked out a byte at a time from a table built on the first
// call. As the value is inverted on entry and on return, an earlier result can be passed as crc to
// carry on from it.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFFU] ^ (crc >> 8);
    return ~crc;
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
              const std::vector<std::uint8_t>& data)
{
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // An index, not a pointer, because the insertions below may move the vector's storage. The
    // checksum covers the type and the data, while the length above counts the data alone.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian(out, crc32(out.data() + typeAt, data.size() + 4));
}

} // namespace

std::vector<std::uint8_t> encodePng(const PixelGrid& grid)
{
    // Raw scan lines: filter byte 0, then one byte per pixel.
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(grid.width() + 1) *
                static_cast<std::size_t>(grid.height()));
    for (int y = 0; y < grid.height(); ++y) {
        raw.push_back(0);
        for (int x = 0; x < grid.width(); ++x)
            raw.push_back(grid.pixel(x, y));
    }

    // zlib stream of stored blocks of at most 65535 bytes, with the Adler-32 of the raw data.
    std::vector<std::uint8_t> zlib = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so a grid without rows still gets the final block that the
    // stream needs, with length 0.
    do {
        const std::size_t size = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + size == raw.size();
        // Each block starts with its last-block mark, then the length and its complement, low byte
        // first. 70000 raw bytes give a block of 65535 and a last one of 4465, with length bytes
        // 71 11 8E EE.
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<std::uint8_t>(size & 0xFFU));
        zlib.push_back(static_cast<std::uint8_t>(size >> 8));
        zlib.push_back(static_cast<std::uint8_t>(~size & 0xFFU));
        zlib.push_back(static_cast<std::uint8_t>((~size >> 8) & 0xFFU));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    } while (at < raw.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : raw) {
        // Reducing at each step keeps both sums below 65521, so that they fit the two halves of
        // the checksum.
        a = (a + byte) % 65521U;
        b = (b + a) % 65521U;
    }
    putBigEndian(zlib, (b << 16) | a);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(grid.width()));
    putBigEndian(header, static_cast<std::uint32_t>(grid.height()));
    header.insert(header.end(),
                  {8, 0, 0, 0, 0}); // 8 bits, greyscale, deflate, no filter, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", {});
    return png;
}

// The image is complete in memory before the file is touched; the result and the error text are
// those of replaceFileContent().
bool writePng(const std::string& path, const PixelGrid& grid, std::string& error)
{
    const std::vector<std::uint8_t> bytes = encodePng(grid);
    return replaceFileContent(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

} // namespace orvane
