/*
 * Translates between picture formats and file name extensions through one table, searched by
 * extension for a path and by format for a name.
 */
#include "platform/picture.h"

#include <array>
#include <utility>

#include "platform/names.h"

namespace orvane {

namespace {

constexpr std::array<std::pair<std::string_view, PictureFormat>, 3> Extensions{{
    {"png", PictureFormat::Png},
    {"svg", PictureFormat::Svg},
    {"pdf", PictureFormat::Pdf},
}};

} // namespace

std::optional<PictureFormat> pictureFormatOf(std::string_view path)
{
    // Only the last path component counts, so the dot in "/a.png/graph" names no format.
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // A dot at position 0 starts a hidden name, not an extension: ".png" gives nothing.
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    for (const auto& [extension, format] : Extensions)
        if (sameNameIgnoringCase(name.substr(dot + 1), extension))
            return format;
    return std::nullopt;
}

std::string_view pictureExtension(PictureFormat format)
{
    for (const auto& [extension, which] : Extensions)
        if (which == format)
            return extension;
    return {};
}

} // namespace orvane
