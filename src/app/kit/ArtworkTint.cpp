/*
 * Averages an image's pixels channel by channel, then adjusts that average in HSV space to get a
 * tint that stands out.
 */
#include "app/kit/ArtworkTint.h"

#include <algorithm>
#include <cmath>

namespace brimlet {

std::optional<QColor> vibrantAverageColor(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    // The area average over premultiplied pixels, without colour management.
    QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    double sums[3] = {0, 0, 0};
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* row = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x)
            for (int c = 0; c < 3; ++c) sums[c] += row[x * 4 + c];
    }
    // Transparent pixels add nothing to the sums but still count here, so they pull the average
    // towards black.
    double count = static_cast<double>(pixels.width()) * pixels.height();
    // Rendered into 8 bits per channel before the colour is read.
    auto channel = [&](int c) { return std::round(sums[c] / count) / 255.0; };
    QColor average = QColor::fromRgbF(static_cast<float>(channel(0)), static_cast<float>(channel(1)),
                                      static_cast<float>(channel(2)), 1.0f);
    float hue = 0, saturation = 0, brightness = 0, alpha = 0;
    average.getHsvF(&hue, &saturation, &brightness, &alpha);
    // An average of (120, 110, 115) has saturation 10 / 120, about 0.08, and gives the light grey.
    if (saturation < 0.12f) return QColor::fromRgbF(0.9f, 0.9f, 0.9f, 1.0f);
    // Saturation 0.5 becomes 0.625, and 0.8 or more becomes 1; brightness 0.4 is raised to 0.82,
    // while 0.9 stays.
    return QColor::fromHsvF(std::max(hue, 0.0f), std::min(1.0f, saturation * 1.25f), std::max(brightness, 0.82f), 1.0f);
}

}  // namespace brimlet
