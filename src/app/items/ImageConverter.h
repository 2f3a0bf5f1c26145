#pragma once

#include <QImage>
#include <string>

#include "core/items/ConvertibleFormat.h"

namespace brimlet {

// Writes the first frame or page of an image in another format: JPEG and
// HEIC at quality 90, JPEG on white, PDF as one page the size of the image.
// The image is turned upright by its orientation tag first.
namespace ImageConverter {

bool convert(const std::string& source, const std::string& destination, ConvertibleFormat format);
// The first frame or page of an image file, HEIC included, turned upright;
// null when it cannot be decoded.
QImage read(const std::string& path);

}  // namespace ImageConverter

}  // namespace brimlet
