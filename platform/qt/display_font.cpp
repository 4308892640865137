#include "display_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace orvane {
namespace {

const QString PreferredFamily = QStringLiteral("DejaVu Sans Mono");

// Whether the font database matched font to family itself, not to a substitute.
bool resolvesTo(const QFont& font, const QString& family)
{
    return QFontInfo(font).family().compare(family, Qt::CaseInsensitive) == 0;
}

QFont chooseDisplayFont()
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont preferred(PreferredFamily);
    preferred.setPointSizeF(system.pointSizeF() > 0 ? system.pointSizeF() : 9.0);
    preferred.setStyleHint(QFont::TypeWriter);
    preferred.setFixedPitch(true);
    if (resolvesTo(preferred, PreferredFamily) && hasEqualAdvances(preferred))
        return preferred;
    if (hasEqualAdvances(system))
        return system;
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        QFont candidate(family);
        candidate.setPointSizeF(preferred.pointSizeF());
        if (resolvesTo(candidate, family) && hasEqualAdvances(candidate))
            return candidate;
    }
    // No font with equal advances is installed: the columns cannot line up, but the program
    // still shows every character.
    return system;
}

} // namespace

bool hasEqualAdvances(const QFont& font)
{
    // The characters of the tables: digits, the exponent's E, signs, the decimal point, blanks,
    // the letters of the headings, and the narrowest and widest letters of most faces.
    static const QString Sample =
        QStringLiteral("0123456789E+-. ,:()/=*_abcdefghijklmnopqrstuvwxyzABCDKMQSWiIlmMW");
    const QFontMetrics metrics(font);
    const int advance = metrics.horizontalAdvance(Sample.front());
    if (advance <= 0)
        return false;
    for (const QChar c : Sample) {
        if (metrics.horizontalAdvance(c) != advance)
            return false;
    }
    return true;
}

QFont displayFont()
{
    // Kept as a description, not as a QFont, so that nothing of Qt's font engines outlives
    // the application object.
    static const QString chosen = chooseDisplayFont().toString();
    QFont font;
    font.fromString(chosen);
    return font;
}

} // namespace orvane
