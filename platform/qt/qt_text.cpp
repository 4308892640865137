/*
 * Converts between the program's byte strings and QString, with one pair of functions for texts
 * and another for paths, which go through QFile's name encoding.
 */
#include "qt_text.h"

#include <QFile>
#include <QStringDecoder>

namespace orvane {

QString toQString(std::string_view text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    // The Latin-1 byte E9 before a space is no valid UTF-8, so the whole text is then read as
    // Latin-1.
    if (!decoder.hasError())
        return result;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string fromQString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString pathToQString(std::string_view path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string pathFromQString(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace orvane
