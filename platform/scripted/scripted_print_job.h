#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/canvas.h"
#include "platform/platform.h"
#include "platform/scripted/scripted_records.h"

namespace orvane {

class ScriptedPlatform;

// A print job of the scripted platform: each step is recorded in the platform's print record
// index and accepted or refused as behaviour says.
class ScriptedPrintJob final : public PrintJob
{
public:
    ScriptedPrintJob(ScriptedPlatform& platform, std::size_t index, PrinterBehaviour behaviour);
    ~ScriptedPrintJob() override;
    ScriptedPrintJob(const ScriptedPrintJob&) = delete;
    ScriptedPrintJob& operator=(const ScriptedPrintJob&) = delete;

    bool startDocument(std::string_view documentName) override;
    bool stretchImage(int x, int y, int width, int height, const Image& image, int sourceWidth,
                      int sourceHeight) override;
    bool newFrame() override;
    bool endDocument() override;

private:
    PrintRecord& job();
    bool step(std::string text, bool accepted);

    ScriptedPlatform& m_platform;
    std::size_t m_index;
    PrinterBehaviour m_behaviour;
};

} // namespace orvane
