/*
 * Turns the calls made on a print job into fields and step lines of one PrintRecord, which the
 * platform owns and which therefore outlives the job object. Calls that can be refused end in
 * step(), which logs the line and returns the verdict to the caller. No order of calls is
 * enforced.
 */
#include "platform/scripted/scripted_print_job.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/scripted/scripted_image.h"
#include "platform/scripted/scripted_platform.h"

namespace orvane {

ScriptedPrintJob::ScriptedPrintJob(ScriptedPlatform& platform, std::size_t index,
                                   PrinterBehaviour behaviour)
    : m_platform(platform), m_index(index), m_behaviour(behaviour)
{}

// Writes through the platform, so the platform must outlive the job.
ScriptedPrintJob::~ScriptedPrintJob() { job().closed = true; }

bool ScriptedPrintJob::startDocument(std::string_view documentName)
{
    // The name is kept even when the start is refused.
    job().documentName = documentName;
    return step("startDocument " + quotedText(documentName), m_behaviour.acceptsStart);
}

bool ScriptedPrintJob::stretchImage(int x, int y, int width, int height, const Image& image,
                                    int sourceWidth, int sourceHeight)
{
    const ScriptedImage& source = ScriptedImage::of(image);
    const bool accepted = m_behaviour.acceptsStretch;
    // Calls and pixels are captured now, so drawing on the image later leaves this record
    // unchanged.
    StretchRecord stretch{
        x,           y,
        width,       height,
        sourceWidth, sourceHeight,
        source.id(), std::make_shared<const std::vector<DrawCall>>(source.calls()),
        nullptr};
    if (source.raster() != nullptr)
        stretch.imageRaster = std::make_shared<const PixelGrid>(*source.raster());
    if (accepted)
        job().stretches.push_back(std::move(stretch));
    return step("stretch " + std::to_string(x) + "," + std::to_string(y) + " " +
                    std::to_string(width) + "x" + std::to_string(height) + " from " +
                    std::to_string(sourceWidth) + "x" + std::to_string(sourceHeight),
                accepted);
}

bool ScriptedPrintJob::newFrame()
{
    const bool accepted = m_behaviour.acceptsFrame;
    if (accepted)
        ++job().frames;
    return step("newFrame", accepted);
}

bool ScriptedPrintJob::endDocument()
{
    const bool accepted = m_behaviour.acceptsEnd;
    if (accepted)
        job().ended = true;
    return step("endDocument", accepted);
}

// Looked up by index each time, because opening another printer can reallocate m_printJobs and
// would leave a stored reference dangling.
PrintRecord& ScriptedPrintJob::job() { return m_platform.m_printJobs[m_index]; }

bool ScriptedPrintJob::step(std::string text, bool accepted)
{
    job().steps.push_back(accepted ? std::move(text) : std::move(text) + " refused");
    return accepted;
}

} // namespace orvane
