#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <string>

namespace brimlet::test {

// A one-colour image encoded as a file of that format would hold it.
inline std::string encodedImage(QColor color, QSize size = {4, 4}, const char* format = "PNG") {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

}  // namespace brimlet::test
