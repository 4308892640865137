#pragma once

#include <string>

namespace orvane {

// The print scale factors (dimensionless) and offsets (printer dots from the page's upper
// left corner), each with the text the dialogs show and the settings file stores. A
// default-constructed record holds the defaults used when the settings file gives none.
struct PrintSettings
{
    float xScale = 1.0f;
    std::string xScaleText = "1.0";
    float xOffset = 0.0f;
    std::string xOffsetText = "0";
    float yScale = 1.0f;
    std::string yScaleText = "1.0";
    float yOffset = 0.0f;
    std::string yOffsetText = "0";
};

} // namespace orvane
