/*
 * Turns an image file into a QImage, and that image into a file of another format. Reading goes to
 * the HEIF codec or to Qt's readers, and convert() starts with the same read. From there it leaves
 * by one of three ways: a page painted through QPdfWriter, the HEIF codec, or QImageWriter for
 * PNG, JPEG and TIFF. A failure shows as a null image or false, without a reason.
 */
#include "app/items/ImageConverter.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "platform/linux/HeifImageCodec.h"

namespace brimlet::ImageConverter {

namespace {
QString qtPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
}  // namespace

QImage read(const std::string& path) {
    QString file = qtPath(path);
    if (HeifImageCodec::isHeif(file)) return HeifImageCodec::read(file);
    QImageReader reader(file);
    // Off by default in QImageReader; without it a photo stored sideways with a rotation tag would
    // stay sideways.
    reader.setAutoTransform(true);
    return reader.read();  // the first frame or page only
}

bool convert(const std::string& source, const std::string& destination, ConvertibleFormat format) {
    QImage image = ImageConverter::read(source);
    if (image.isNull()) return false;
    // A palette keeps its transparency only in formats with palettes of
    // their own: the others get the colours spelt out, alpha included.
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    if (format == ConvertibleFormat::pdf) {
        QPdfWriter pdf(qtPath(destination));
        pdf.setResolution(72);  // one image pixel to one point
        // A 640 x 480 image gets a page of 640 x 480 points.
        pdf.setPageSize(QPageSize(QSizeF(image.width(), image.height()), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&pdf)) return false;
        painter.drawImage(QRectF(0, 0, pdf.width(), pdf.height()), image);
        return painter.end();
    }

    QByteArray type;
    int quality = -1;
    switch (format) {
        case ConvertibleFormat::png:
            type = "png";
            break;
        case ConvertibleFormat::jpeg: {
            type = "jpeg";
            quality = 90;
            // JPEG has no transparency: transparent areas turn white.
            QImage flat(image.size(), QImage::Format_RGB32);
            // The painter works in units of this ratio: an image of ratio 2 drawn on a canvas of
            // ratio 1 would cover only a quarter of it.
            flat.setDevicePixelRatio(image.devicePixelRatio());
            flat.fill(Qt::white);
            QPainter painter(&flat);
            painter.drawImage(0, 0, image);
            painter.end();
            image = flat;
            break;
        }
        case ConvertibleFormat::heic:
            return HeifImageCodec::write(image, qtPath(destination), 90);
        case ConvertibleFormat::tiff:
            type = "tiff";
            break;
        case ConvertibleFormat::pdf:
            break;
    }
    // Writers come from Qt plugins: without the TIFF one this returns false before the destination
    // is opened.
    if (!QImageWriter::supportedImageFormats().contains(type)) return false;
    QImageWriter writer(qtPath(destination), type);
    if (quality >= 0) writer.setQuality(quality);
    return writer.write(image);
}

}  // namespace brimlet::ImageConverter
