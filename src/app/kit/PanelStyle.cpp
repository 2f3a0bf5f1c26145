/*
 * Supplies the panel's colours and fonts and two painting helpers, as free functions that keep no
 * state. tint() resolves a presentation's colour and leans on accent() for the user's choice. The
 * drawing helpers use the caller's painter: drawCard() restores its state, while drawFittedText()
 * leaves its font changed.
 */
#include "app/kit/PanelStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "app/kit/Theme.h"
#include "core/settings/Preferences.h"

namespace brimlet::PanelStyle {

QColor systemOrange() {
    return QColor::fromRgbF(1.0f, 0.584f, 0.0f);
}
QColor systemYellow() {
    return QColor::fromRgbF(1.0f, 0.8f, 0.0f);
}

QColor systemRed() {
    return QColor::fromRgbF(1.0f, 0.271f, 0.227f);
}

QColor accent(const Preferences& prefs) {
    RGBColor c = AccentChoiceInfo::color(prefs.accent());
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue));
}

QColor tint(ClosedPresentation::Tint tint, const Preferences& prefs, const std::optional<QColor>& artworkColor) {
    using T = ClosedPresentation::Tint;
    switch (tint) {
        case T::accent:
            return accent(prefs);
        // The artwork colour needs both the preference and a colour to be there; otherwise the
        // accent stands in.
        case T::artwork:
            if (prefs.tintWithArtwork() && artworkColor) return *artworkColor;
            return accent(prefs);
        case T::green:
            return QColor::fromRgbF(0.3f, 0.9f, 0.45f);
        case T::orange:
            return systemOrange();
        case T::red:
            return QColor::fromRgbF(1.0f, 0.35f, 0.35f);
        case T::yellow:
            return systemYellow();
        case T::white:
            return Qt::white;
        case T::blue:
            return QColor::fromRgbF(0.35f, 0.65f, 1.0f);
    }
    return Qt::white;
}

void drawCard(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, radius, radius);
    p.restore();
}

QFont font(double size, QFont::Weight weight) {
    QFont f;
    // Rounded to whole pixels and held to at least 1, because Qt refuses a pixel size of zero or
    // less.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void drawFittedText(QPainter& p, const QRectF& rect, const QString& text, QFont font, double minimumScale,
                    Qt::Alignment alignment) {
    // The font must carry a pixel size, as those from font() do; one set in points reports -1
    // here.
    int base = font.pixelSize();
    double width = QFontMetricsF(font).horizontalAdvance(text);
    if (width > rect.width() && width > 0) {
        // Text 200 wide in a rectangle of 150 gives 0.75, so a 12-pixel font becomes 9. At 400
        // wide with a minimumScale of 0.6 the font stops at 7 pixels, and the elision below cuts
        // what still does not fit.
        double scale = std::max(minimumScale, rect.width() / width);
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(base * scale))));
    }
    QFontMetricsF metrics(font);
    p.setFont(font);
    p.drawText(rect, alignment | Qt::TextSingleLine, metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

}  // namespace brimlet::PanelStyle
