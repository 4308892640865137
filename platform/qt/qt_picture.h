#pragma once

#include <memory>

#include "platform/picture.h"

class QApplication;

namespace orvane {

// Pictures drawn with Qt: a PNG at scale 1 on the same kind of image as a window's off-screen
// image (so it holds the window's pixels), at a larger scale and as SVG or PDF through a
// painter on that device, in the program's font at the screen's resolution. Needs a
// QApplication; see OffscreenPictureMaker where there is none.
class QtPictureMaker : public PictureMaker
{
public:
    std::optional<std::string> makePicture(const PictureRequest& request,
                                           const std::function<void(Canvas&)>& draw,
                                           std::string& error) override;
};

// A QtPictureMaker for a program without windows (orvane-batch): when the process has no
// QApplication yet, it makes one on the offscreen platform, which needs no display, for its own
// lifetime.
class OffscreenPictureMaker final : public QtPictureMaker
{
public:
    OffscreenPictureMaker();
    ~OffscreenPictureMaker() override;
    OffscreenPictureMaker(const OffscreenPictureMaker&) = delete;
    OffscreenPictureMaker& operator=(const OffscreenPictureMaker&) = delete;

private:
    std::unique_ptr<QApplication> m_application;
};

} // namespace orvane
