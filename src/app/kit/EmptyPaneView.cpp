/*
 * Builds a column of centred labels once, in the constructor, with theme colours applied through
 * style sheets and fonts set by pixel size.
 */
#include "app/kit/EmptyPaneView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"

namespace brimlet {

namespace {

// The alpha is written as a fraction with three decimals: white at alpha 0.5 gives "color:
// rgba(255, 255, 255, 0.500);".
QString colorStyle(const QColor& color) {
    return QStringLiteral("color: rgba(%1, %2, %3, %4);")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

QFont textFont(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

}  // namespace

EmptyPaneView::EmptyPaneView(std::string symbol, const QString& title, std::optional<QString> subtitle, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    // This stretch and the equal one at the end share the spare height, which keeps the rows in
    // the middle.
    layout->addStretch(1);

    symbol_ = new QLabel(Symbols::text(symbol), this);
    QFont symbolFont = Symbols::font(22);
    symbolFont.setWeight(QFont::Medium);
    symbol_->setFont(symbolFont);
    symbol_->setStyleSheet(colorStyle(Theme::tertiary()));
    symbol_->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol_);

    title_ = new QLabel(title, this);
    title_->setFont(textFont(13, QFont::DemiBold));
    title_->setStyleSheet(colorStyle(Theme::secondary()));
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);

    // An empty string still makes a row; nullopt leaves it out.
    if (subtitle) {
        subtitle_ = new QLabel(*subtitle, this);
        subtitle_->setFont(textFont(11, QFont::Normal));
        subtitle_->setStyleSheet(colorStyle(Theme::tertiary()));
        subtitle_->setAlignment(Qt::AlignCenter);
        subtitle_->setWordWrap(true);
        layout->addWidget(subtitle_);
    }
    layout->addStretch(1);
}

// Follows the label pointer, which stays null when the constructor got no subtitle.
int EmptyPaneView::rowCount() const {
    return subtitle_ ? 3 : 2;
}

}  // namespace brimlet
