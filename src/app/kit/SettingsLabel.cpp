/*
 * Draws plain text from a kept text layout and remembers measured heights, falling back to QLabel
 * for whatever it does not handle. Measuring and painting both first compare the text and wrapping
 * with those last seen and drop stale results; a font change drops them through its event.
 * Painting then shapes the text again only if no layout is left or the width differs.
 */
#include "app/kit/SettingsLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextOption>
#include <QtMath>

namespace brimlet {

SettingsLabel::SettingsLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

SettingsLabel::~SettingsLabel() = default;

// QLabel's setters for text and wrapping are not virtual, so changes are found by comparison at
// the next use. The caches are mutable because measuring is const.
void SettingsLabel::forgetIfChanged() const {
    if (laidOut_ == text() && wrapped_ == wordWrap()) return;
    laidOut_ = text();
    wrapped_ = wordWrap();
    heights_.clear();
    shaped_.reset();
}

int SettingsLabel::heightForWidth(int width) const {
    forgetIfChanged();
    auto known = heights_.find(width);
    if (known != heights_.end()) return known->second;
    int height = QLabel::heightForWidth(width);
    // A layout asks for a few widths; keep a handful.
    if (heights_.size() > 8) heights_.clear();
    // The map holds at most nine widths; a tenth empties it first and becomes the only entry.
    heights_[width] = height;
    return height;
}

bool SettingsLabel::drawsItself() const {
    // Only an explicit plain-text format qualifies; the automatic one might turn out to be rich
    // text.
    if (textFormat() != Qt::PlainText || text().isEmpty()) return false;
    if (!pixmap().isNull() || frameWidth() > 0 || indent() > 0) return false;
    if (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) return false;
    // With a buddy the label reads '&' as a mnemonic.
    return !(buddy() && text().contains(QLatin1Char('&')));
}

// Lines are broken and placed as the painter's own text drawing places them
// (on whole pixels, the leading between them), so the label looks the same.
void SettingsLabel::shape(qreal width) const {
    QString lines = text();
    // A text layout holds one paragraph, in which the line separator is the character that forces
    // a break.
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    shaped_ = std::make_unique<QTextLayout>(lines, font());
    QTextOption option;
    option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    shaped_->setTextOption(option);
    shaped_->setCacheEnabled(true);
    const qreal leading = QFontMetricsF(font()).leading();
    const qreal lineWidth = wordWrap() ? std::max<qreal>(0, width) : 0x01000000;
    qreal height = -leading;
    shaped_->beginLayout();
    for (QTextLine line = shaped_->createLine(); line.isValid(); line = shaped_->createLine()) {
        line.setLineWidth(lineWidth);
        height = qCeil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
    }
    shaped_->endLayout();
    shapedWidth_ = width;
    blockHeight_ = height;
}

void SettingsLabel::paintEvent(QPaintEvent* event) {
    if (!drawsItself()) {
        QLabel::paintEvent(event);
        return;
    }
    forgetIfChanged();
    const int m = margin();
    const QRectF area = contentsRect().adjusted(m, m, -m, -m);
    if (!shaped_ || shapedWidth_ != area.width()) shape(area.width());
    // Swaps left and right for right-to-left layouts, so the tests below can use plain sides.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal y = area.top();
    if (align & Qt::AlignBottom)
        y += area.height() - blockHeight_;
    else if (align & Qt::AlignVCenter)
        y += (area.height() - blockHeight_) / 2;
    QPainter p(this);
    p.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    // Centred or bottom-aligned text taller than the label starts above its area, and the clip
    // cuts it off there.
    p.setClipRect(area);
    for (int i = 0; i < shaped_->lineCount(); ++i) {
        QTextLine line = shaped_->lineAt(i);
        qreal x = area.left();
        if (align & Qt::AlignRight)
            x += area.width() - line.horizontalAdvance();
        else if (align & Qt::AlignHCenter)
            x += (area.width() - line.horizontalAdvance()) / 2;
        line.draw(&p, QPointF(x, y));
    }
}

void SettingsLabel::changeEvent(QEvent* event) {
    // The font is not part of the comparison in forgetIfChanged, so this is where its results are
    // dropped, before the base class reacts and may measure again.
    if (event->type() == QEvent::FontChange) {
        heights_.clear();
        shaped_.reset();
    }
    QLabel::changeEvent(event);
}

}  // namespace brimlet
