#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

#include "app/kit/Theme.h"
#include "core/panel/ClosedPresentation.h"

namespace brimlet {

class Preferences;

// The panel's tints and text helpers; the shared colours are the Theme's.
namespace PanelStyle {
QColor systemOrange();
QColor systemYellow();
QColor systemRed();
QColor accent(const Preferences& prefs);
// `artworkColor`: now playing's artwork colour, when there is one.
QColor tint(ClosedPresentation::Tint tint, const Preferences& prefs, const std::optional<QColor>& artworkColor);

// The card background of tabs and widgets: a rounded rectangle over the
// whole rectangle, by default Theme::cardFill with corners of Theme::cardRadius.
// The painter's state is kept.
void drawCard(class QPainter& p, const class QRectF& rect, qreal radius = Theme::cardRadius,
              const QColor& fill = Theme::cardFill());

// The interface font at a size in points (one point is one pixel at scale 1).
QFont font(double size, QFont::Weight weight = QFont::Normal);

// Draws one line of text in the rectangle, shrinking it down to `minimumScale`
// of its size when it is too wide, then eliding.
void drawFittedText(class QPainter& p, const class QRectF& rect, const QString& text, QFont font, double minimumScale,
                    Qt::Alignment alignment = Qt::AlignCenter);
}  // namespace PanelStyle

}  // namespace brimlet
