#include "app/items/Thumbnails.h"

#include <QFile>
#include <QImageReader>
#include <filesystem>

namespace brimlet::Thumbnails {

QImage of(const std::string& path, int pixels) {
    return of(path, QSize(pixels, pixels));
}

QImage of(const std::string& path, QSize bounds) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    QImageReader reader(QFile::decodeName(QByteArray::fromStdString(path)));
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid()) return {};
    reader.setScaledSize(size.scaled(bounds, Qt::KeepAspectRatio));
    return reader.read();
}

}  // namespace brimlet::Thumbnails
