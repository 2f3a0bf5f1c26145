#pragma once

#include <QColor>
#include <QImage>
#include <optional>

namespace brimlet {

// The tint colour taken from an artwork image: its average colour, made more
// vivid and bright; white 0.9 for a nearly grey image; nothing for an image
// without pixels.
std::optional<QColor> vibrantAverageColor(const QImage& image);

}  // namespace brimlet
