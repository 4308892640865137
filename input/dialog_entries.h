#pragma once

#include <string>

namespace orvane {

// The values last accepted by the data-entry dialogs, each with the text its field shows.
// A value and its text always change together. A default-constructed record holds the
// start-up defaults.
struct DialogEntries
{
    float entryX = 10.0f;
    std::string entryXText = "10.0      ";
    float entryXMin = 1.0f;
    std::string entryXMinText = "1.0       ";
    float entryXMax = 10.0f;
    std::string entryXMaxText = "10.0      ";
    float entryXStep = 1.0f;
    std::string entryXStepText = "1.0       ";
    float entryRadius = 15.0f;
    std::string entryRadiusText = "15.0      ";
    float entryRMin = 1.0f;
    std::string entryRMinText = "1.0       ";
    float entryRMax = 10.0f;
    std::string entryRMaxText = "10.0      ";
    float entryRStep = 0.5f;
    std::string entryRStepText = "0.5       ";
    float entryWavelength = 0.55f;
    std::string entryWavelengthText = "0.55      ";
    float entryM = 1.42f;
    std::string entryMText = "1.42      ";
    float entryK = 0.002f;
    std::string entryKText = "2.0E-03   ";

    // The options dialog's angle-count field: " 37", or the text of the last entry read.
    std::string angleCountText = " 37";
};

} // namespace orvane
