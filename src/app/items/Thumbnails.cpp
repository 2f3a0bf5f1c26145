/*
 * Decodes an image file into a picture fitted to the given bounds, keeping its proportions. HEIF
 * files go through their own codec and the rest through QImageReader; failure of either kind comes
 * back as a null image.
 */
#include "app/items/Thumbnails.h"

#include <QFile>
#include <QImageReader>
#include <filesystem>

#include "platform/linux/HeifImageCodec.h"

namespace brimlet::Thumbnails {

QImage of(const std::string& path, int pixels) {
    return of(path, QSize(pixels, pixels));
}

QImage of(const std::string& path, QSize bounds) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    QString file = QFile::decodeName(QByteArray::fromStdString(path));
    if (HeifImageCodec::isHeif(file)) {
        QImage picture = HeifImageCodec::read(file);
        if (picture.isNull()) return {};
        return picture.scaled(picture.size().scaled(bounds, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio,
                              Qt::SmoothTransformation);
    }
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid()) return {};
    // Set before the read, so the decoder itself delivers the small picture: 400 x 200 in bounds
    // of 100 x 100 becomes 100 x 50.
    reader.setScaledSize(size.scaled(bounds, Qt::KeepAspectRatio));
    return reader.read();
}

}  // namespace brimlet::Thumbnails
