#pragma once

class QLabel;
class QString;

namespace brimlet {

// Restyles a label as the small upper-case heading of cards and widgets:
// 11 pixels, semibold, in Theme::secondary.
void styleAsSectionTitle(QLabel& label);
QLabel* makeSectionTitle(const QString& text);

}  // namespace brimlet
