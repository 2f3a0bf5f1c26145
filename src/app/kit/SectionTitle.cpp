/*
 * Turns a label into a small uppercase heading in the theme's secondary colour, in place or as a
 * new label.
 */
#include "app/kit/SectionTitle.h"

#include <QLabel>

#include "app/kit/Theme.h"

namespace brimlet {

void styleAsSectionTitle(QLabel& label) {
    QFont font = label.font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    label.setFont(font);
    // Converts the text present now; text set on the label afterwards keeps its own case.
    label.setText(label.text().toUpper());
    QColor color = Theme::secondary();
    label.setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                            .arg(color.red())
                            .arg(color.green())
                            .arg(color.blue())
                            .arg(color.alphaF(), 0, 'f', 3));
}

// The label has no parent, so the caller or its layout must take ownership.
QLabel* makeSectionTitle(const QString& text) {
    auto* label = new QLabel(text);
    styleAsSectionTitle(*label);
    return label;
}

}  // namespace brimlet
