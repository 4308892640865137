/*
 * Paints the program's window icon at run time instead of loading an image. windowIconNamed checks
 * the name, then gathers one pixmap for each size, all drawn by programIcon from the same figure.
 */
#include "qt_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

#include "qt_text.h"

namespace orvane {

namespace {

// The program's icon on a 64 x 64 grid, scaled to size pixels: the same figure as the icon
// installed for the desktop (docs/orvane.svg).
QPixmap programIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is in grid units, pen widths included: at size 16 the factor is 0.25, so
    // the border's 2-unit pen is half a pixel wide.
    painter.scale(size / 64.0, size / 64.0);

    painter.setPen(QPen(QColor(0x5b, 0x5b, 0x5b), 2));
    painter.setBrush(QColor(0xf4, 0xf1, 0xe8));
    painter.drawRoundedRect(QRectF(1, 1, 62, 62), 10, 10);

    painter.setPen(QPen(QColor(0xd9, 0x8a, 0x1c), 3, Qt::SolidLine, Qt::RoundCap));
    const QLineF rays[] = {{5, 32, 20, 32},  {44, 32, 59, 32}, {42, 23, 55, 14},
                           {42, 41, 55, 50}, {32, 20, 32, 8},  {32, 44, 32, 56}};
    for (const QLineF& ray : rays)
        painter.drawLine(ray);

    // 19 is the sphere's left and top edge (32 - 13) and 26 its diameter, so the highlight lies at
    // (28.88, 28.1), up and left of the centre.
    QRadialGradient sphere(QPointF(19 + 0.38 * 26, 19 + 0.35 * 26), 0.7 * 26);
    sphere.setColorAt(0, Qt::white);
    sphere.setColorAt(0.35, QColor(0x8f, 0xc3, 0xea));
    sphere.setColorAt(1, QColor(0x1d, 0x4f, 0x86));
    painter.setPen(QPen(QColor(0x16, 0x37, 0x5c), 1.5));
    painter.setBrush(sphere);
    painter.drawEllipse(QPointF(32, 32), 13, 13);
    return pixmap;
}

} // namespace

QIcon windowIconNamed(std::string_view name)
{
    if (toQString(name).compare(QStringLiteral("orvane_1"), Qt::CaseInsensitive) != 0)
        return {};
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(programIcon(size));
    return icon;
}

} // namespace orvane
