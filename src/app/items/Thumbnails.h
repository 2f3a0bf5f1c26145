#pragma once

#include <QImage>
#include <string>

namespace brimlet {

// Pictures of files' contents for tiles; blocking, so called off the main thread.
namespace Thumbnails {

// The picture scaled to fit a square of `pixels`, or nothing. Only regular
// files are read: a pipe or a device would block the reader for ever.
QImage of(const std::string& path, int pixels);
// The same, scaled to fit `size` in pixels.
QImage of(const std::string& path, QSize size);

}  // namespace Thumbnails

}  // namespace brimlet
