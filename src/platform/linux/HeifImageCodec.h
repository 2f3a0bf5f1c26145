#pragma once

#include <QImage>
#include <QString>

namespace brimlet {

// HEIC and HEIF pictures through libheif, which Qt's image plugins lack:
// the primary image of a file, and a picture written as HEVC.
namespace HeifImageCodec {

// Whether the file's first bytes say it is a HEIF picture (by content, not
// by name).
bool isHeif(const QString& path);
// The primary image with its alpha, turned as the file says (libheif applies
// the rotation and mirroring); null when it cannot be decoded.
QImage read(const QString& path);
// Its size without decoding it; invalid when unknown.
QSize size(const QString& path);
// Writes the picture at `quality` (0-100); false when libheif has no HEVC
// encoder or the write fails.
bool write(const QImage& image, const QString& path, int quality);

}  // namespace HeifImageCodec

}  // namespace brimlet
