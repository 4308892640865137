/*
 * Turns a drawing callback into the bytes of a PNG, SVG or PDF held in memory. makePicture checks
 * the size, opens a buffer over a byte array and lets the format choose the paint device; the
 * callback sees only a Canvas in unscaled coordinates. A refused size or a failed device gives
 * nullopt with error filled in. Painting needs a QApplication, so an OffscreenPictureMaker makes
 * one in its constructor when the process has none.
 */
#include "qt_picture.h"

#include <cstdio>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "qt_canvas.h"

namespace orvane {

namespace {

// Pictures larger than this on a side are refused (a PNG of it already takes 1 GiB).
constexpr int MaxPictureSide = 16384;

// The background of the picture and the canvas on painter, then the drawing.
void drawOn(QPainter& painter, int width, int height, const std::function<void(Canvas&)>& draw)
{
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    QtCanvas canvas(painter);
    draw(canvas);
}

} // namespace

std::optional<std::string> QtPictureMaker::makePicture(const PictureRequest& request,
                                                       const std::function<void(Canvas&)>& draw,
                                                       std::string& error)
{
    const int w = request.width;
    const int h = request.height;
    // The limit is divided rather than the side multiplied, so a huge request cannot overflow int;
    // testing scale first rules out a division by zero. At scale 3 the longest side is 5461.
    if (w <= 0 || h <= 0 || request.scale < 1 || w > MaxPictureSide / request.scale ||
        h > MaxPictureSide / request.scale) {
        error = "a picture of " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels at scale " + std::to_string(request.scale) + " cannot be made";
        return std::nullopt;
    }
    // The resolution of the windows' off-screen images, which fixes the text's size in pixels.
    const int dotsPerInch = QImage(1, 1, QImage::Format_RGB32).logicalDpiX();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool drawn = false;
    switch (request.format) {
    case PictureFormat::Png: {
        QImage image(w * request.scale, h * request.scale, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, and the scale 1 path below does not go through
        // drawOn's white fill.
        image.fill(Qt::white);
        if (request.scale == 1) {
            QtCanvas canvas(image);
            draw(canvas);
        } else {
            // The painter's scale lets the callback keep its own coordinates: at scale 2 a 100 x
            // 50 drawing fills a 200 x 100 image. The painter is gone before the image is saved.
            QPainter painter(&image);
            painter.scale(request.scale, request.scale);
            drawOn(painter, w, h, draw);
        }
        drawn = image.save(&buffer, "PNG");
        break;
    }
    case PictureFormat::Svg: {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(w, h));
        generator.setViewBox(QRect(0, 0, w, h));
        generator.setResolution(dotsPerInch);
        QPainter painter;
        if ((drawn = painter.begin(&generator))) {
            drawOn(painter, w, h, draw);
            // The device finishes its document in end(), so the bytes are complete only after it
            // and its result counts as much as that of begin().
            drawn = painter.end();
        }
        break;
    }
    case PictureFormat::Pdf: {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Orvane"));
        writer.setResolution(dotsPerInch);
        // A point is 1/72 inch, so this page makes one dot of the writer one unit of the drawing:
        // at 96 dots per inch, 960 units become 720 points.
        const QSizeF points(w * 72.0 / dotsPerInch, h * 72.0 / dotsPerInch);
        // ExactMatch keeps Qt from replacing the size with a standard paper size close to it.
        writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if ((drawn = painter.begin(&writer))) {
            drawOn(painter, w, h, draw);
            drawn = painter.end();
        }
        break;
    }
    }
    if (!drawn || bytes.isEmpty()) {
        error =
            "the " + std::string(pictureExtension(request.format)) + " picture could not be made";
        return std::nullopt;
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

// QApplication keeps references to the count and the arguments, so they must outlive it; hence
// static, writable arrays.
int applicationArgumentCount = 3;
char applicationName[] = "orvane-batch";
char platformOption[] = "-platform";
char platformName[] = "offscreen";
char* applicationArguments[] = {applicationName, platformOption, platformName, nullptr};

QtMessageHandler previousHandler = nullptr;

// Qt's notice that it picked a runtime folder of its own is no news to a command-line program
// that shows no window; everything else goes on to the handler before.
void quietAboutRuntimeFolder(QtMsgType type, const QMessageLogContext& context,
                             const QString& message)
{
    if (message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

OffscreenPictureMaker::OffscreenPictureMaker()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // Installed before the application is made, so that notices given during its construction pass
    // through the filter too.
    previousHandler = qInstallMessageHandler(quietAboutRuntimeFolder);
    m_application = std::make_unique<QApplication>(applicationArgumentCount, applicationArguments);
}

// Defined here because the header only declares QApplication, and unique_ptr needs the complete
// type to delete it.
OffscreenPictureMaker::~OffscreenPictureMaker() = default;

} // namespace orvane
