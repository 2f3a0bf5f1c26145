/*
 * Draws the battery card from the monitor's current values. A changed() signal merely schedules a
 * repaint, and paintEvent() reads everything afresh, so the widget keeps no copy that could go
 * stale. Painting works downwards: card, title, then in the remaining body either the notice for a
 * machine without a battery or the level, glyph and status. Heights are measured first, so that
 * the group can be centred before it is drawn.
 */
#include "app/panel/BatteryWidget.h"

#include <QFontMetricsF>
#include <QPainter>

#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/panel/BatteryMonitor.h"
#include "app/panel/LiveGlyphs.h"

namespace brimlet {

namespace {
constexpr double padding = 12;
constexpr double spacing = 8;
}  // namespace

BatteryWidget::BatteryWidget(BatteryMonitor& battery, QWidget* parent) : QWidget(parent), battery_(battery) {
    setAttribute(Qt::WA_TranslucentBackground);
    // update() is overloaded, hence qOverload; it queues a paint, so several changes before the
    // next one cost a single redraw.
    connect(&battery_, &BatteryMonitor::changed, this, qOverload<>(&QWidget::update));
}

void BatteryWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QRectF card(rect());
    PanelStyle::drawCard(p, card);

    // Text stays 12 pixels inside the card on every side: a card 160 wide leaves 136.
    QRectF content = card.adjusted(padding, padding, -padding, -padding);
    QFont titleFont = PanelStyle::font(11, QFont::DemiBold);
    double titleHeight = QFontMetricsF(titleFont).height();
    p.setPen(Theme::secondary());
    p.setFont(titleFont);
    p.drawText(QRectF(content.left(), content.top(), content.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("BATTERY"));

    QRectF body(content.left(), content.top() + titleHeight, content.width(), content.height() - titleHeight);
    QFont statusFont = PanelStyle::font(10.5);
    QFontMetricsF statusMetrics(statusFont);

    if (!battery_.hasBattery()) {
        QFont plugFont = Symbols::font(22);
        double plugHeight = QFontMetricsF(plugFont).height();
        QString text = QStringLiteral("No battery \u2014 on power adapter");
        QRectF textBox =
            statusMetrics.boundingRect(QRectF(0, 0, body.width(), 1000), Qt::TextWordWrap | Qt::AlignLeft, text);
        // Must match the offsets used below, or the pair would sit off centre.
        double total = plugHeight + spacing + textBox.height();
        double y = body.top() + (body.height() - total) / 2;
        p.setFont(plugFont);
        p.setPen(Theme::secondary());
        p.drawText(QRectF(body.left(), y, body.width(), plugHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   Symbols::text("powerplug.fill"));
        p.setFont(statusFont);
        p.setPen(Theme::tertiary());
        p.drawText(QRectF(body.left(), y + plugHeight + spacing, body.width(), textBox.height()),
                   Qt::TextWordWrap | Qt::AlignLeft, text);
        return;
    }

    QFont levelFont = PanelStyle::font(30, QFont::DemiBold);
    QFont percentFont = PanelStyle::font(15, QFont::DemiBold);
    QFontMetricsF levelMetrics(levelFont);
    QFontMetricsF percentMetrics(percentFont);
    QString levelText = QString::number(battery_.level());
    QString status = QString::fromStdString(battery_.statusText());
    // At most two lines of status.
    double statusHeight =
        std::min(statusMetrics.boundingRect(QRectF(0, 0, body.width(), 1000), Qt::TextWordWrap, status).height(),
                 statusMetrics.lineSpacing() * 2);
    const QSizeF glyph(46, 20);
    double total = levelMetrics.height() + spacing + glyph.height() + spacing + statusHeight;
    // Centred, but never above the body: a height of 80 with a total of 100 starts at 0 rather
    // than -10, so the title is not overdrawn.
    double y = body.top() + std::max(0.0, (body.height() - total) / 2);

    // drawText with a point takes the baseline, which lets the large number and the smaller
    // percent sign stand on one line.
    double baseline = y + levelMetrics.ascent();
    p.setPen(Qt::white);
    p.setFont(levelFont);
    p.drawText(QPointF(body.left(), baseline), levelText);
    p.setFont(percentFont);
    p.setPen(Theme::secondary());
    // Placed by the number's measured width, so it moves as digits come and go.
    p.drawText(QPointF(body.left() + levelMetrics.horizontalAdvance(levelText) + 2, baseline), QStringLiteral("%"));
    y += levelMetrics.height() + spacing;

    BatteryGlyph::paint(p, QRectF(QPointF(body.left(), y), glyph), battery_.level(), battery_.isCharging());
    y += glyph.height() + spacing;

    p.setFont(statusFont);
    p.setPen(Theme::secondary());
    // Aligned to the top, a longer status keeps its first two lines and is clipped at the
    // rectangle's bottom.
    p.drawText(QRectF(body.left(), y, body.width(), statusHeight), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
               status);
}

}  // namespace brimlet
