#pragma once

#include <QImage>
#include <QString>

namespace brimlet {

// The HEIF codec itself, through libheif: the module behind HeifImageCodec,
// which says what each function does.
namespace LibHeifCodec {
bool isHeif(const QString& path);
QImage read(const QString& path);
QSize size(const QString& path);
bool write(const QImage& image, const QString& path, int quality);
}  // namespace LibHeifCodec

// What the module hands the application module.
struct LibHeifCodecFunctions {
    bool (*isHeif)(const QString& path);
    QImage (*read)(const QString& path);
    QSize (*size)(const QString& path);
    bool (*write)(const QImage& image, const QString& path, int quality);
};

}  // namespace brimlet
