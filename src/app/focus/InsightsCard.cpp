/*
 * Paints the focus statistics card by hand, without child widgets. Controller signals only
 * schedule a repaint; `paintEvent` then fetches a fresh summary, turns it into strings with
 * `texts` and lays everything out from measured font heights. The header and tiles advance `y`
 * from the top, the week line is anchored at the bottom, and the bar chart gets whatever height is
 * left between them.
 */
#include "app/focus/InsightsCard.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/focus/FocusController.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "core/focus/DurationFormatter.h"

namespace brimlet {

namespace {
constexpr double padding = 12;
constexpr double spacing = 8;

QString shortDuration(double seconds) {
    return QString::fromStdString(DurationFormatter::shortText(seconds));
}

// The one-letter weekday of a day's start, in local time.
QString narrowWeekday(const Date& day) {
    // Midday: a day that starts with a clock change still names its own weekday.
    auto ms = static_cast<qint64>((day.secondsSince1970() + 12 * 3600) * 1000);
    // `dayOfWeek` counts from 1 for Monday to 7 for Sunday, the same numbering `dayName` expects.
    int weekday = QDateTime::fromMSecsSinceEpoch(ms).date().dayOfWeek();
    // The C locale (no language set) names days by number; English letters then.
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
    return locale.dayName(weekday, QLocale::NarrowFormat);
}
}  // namespace

InsightsCard::InsightsCard(FocusController& focus, QWidget* parent) : QWidget(parent), focus_(focus) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(cardWidth);
    // One handler serves all three signals; several `update()` calls before the next paint merge
    // into one.
    auto redraw = [this] { update(); };
    connect(&focus_, &FocusController::nowChanged, this, redraw);
    connect(&focus_, &FocusController::insightsChanged, this, redraw);
    connect(&focus_, &FocusController::engineChanged, this, redraw);
    // The task store redraws the card too once it lands.
}

// Static and free of painting, so the wording can be obtained from a summary without a widget.
InsightsCard::Texts InsightsCard::texts(const InsightsSummary& s) {
    Texts t;
    // Without a streak the string stays empty, and `paintEvent` takes that as the sign to skip
    // both the text and the flame.
    if (s.streakDays > 0) t.streak = QString::number(s.streakDays) + QStringLiteral("-day streak");
    t.focusToday = shortDuration(s.focusSecondsToday);
    t.sessionsToday = QString::number(s.sessionsToday);
    t.sessionsCaption = s.sessionsToday == 1 ? QStringLiteral("session") : QStringLiteral("sessions");
    t.tasksToday = QString::number(s.tasksCompletedToday);
    t.tasksCaption = s.tasksCompletedToday == 1 ? QStringLiteral("task done") : QStringLiteral("tasks done");
    // For 5 tasks the line ends in "5 tasks done", for 1 in "1 task done"; zero takes the plural.
    t.weekLine = QStringLiteral("This week: ") + shortDuration(s.focusSecondsThisWeek) + QStringLiteral(" \u00B7 ") +
                 QString::number(s.tasksCompletedThisWeek) +
                 (s.tasksCompletedThisWeek == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks")) +
                 QStringLiteral(" done");
    return t;
}

void InsightsCard::paintEvent(QPaintEvent*) {
    // Taken once per paint, so the texts and the bars come from the same summary.
    InsightsSummary s = focus_.insights();
    Texts t = texts(s);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QRectF card(rect());
    PanelStyle::drawCard(p, card);
    // With the fixed width of 236, the padding leaves 212 for the content.
    QRectF area = card.adjusted(padding, padding, -padding, -padding);
    QColor orange = PanelStyle::systemOrange();

    // Header: the section title, and the streak at the trailing edge.
    double y = area.top();
    const double headerHeight = 14;
    p.setPen(Theme::secondary());
    p.setFont(PanelStyle::font(11, QFont::DemiBold));
    p.drawText(QRectF(area.left(), y, area.width(), headerHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("INSIGHTS"));
    if (!t.streak.isEmpty()) {
        QFont font = PanelStyle::font(10.5, QFont::DemiBold);
        // The streak is right-aligned, so its width must be known before the flame can be placed
        // to its left. With the right edge at 224 and a text 60 wide, the text starts at 164 and
        // the 11-wide icon at 150, which leaves a gap of 3.
        double textWidth = QFontMetricsF(font).horizontalAdvance(t.streak);
        double iconSize = 11;
        p.setPen(orange);
        p.setFont(font);
        p.drawText(QRectF(area.right() - textWidth, y, textWidth, headerHeight), Qt::AlignRight | Qt::AlignVCenter,
                   t.streak);
        p.setFont(Symbols::font(iconSize));
        p.drawText(QRectF(area.right() - textWidth - iconSize - 3, y, iconSize, headerHeight), Qt::AlignCenter,
                   Symbols::text("flame.fill"));
    }
    y += headerHeight + spacing;

    // Tiles: value over caption.
    QFont valueFont = PanelStyle::font(15, QFont::DemiBold);
    QFont captionFont = PanelStyle::font(9.5);
    double valueHeight = QFontMetricsF(valueFont).height(), captionHeight = QFontMetricsF(captionFont).height();
    double x = area.left();
    for (auto [value, caption] :
         {std::pair{t.focusToday, QStringLiteral("focus today")}, std::pair{t.sessionsToday, t.sessionsCaption},
          std::pair{t.tasksToday, t.tasksCaption}}) {
        // A tile is as wide as the wider of its value and caption, so neither runs into the next
        // tile, which starts 12 further on.
        double w = std::max(QFontMetricsF(valueFont).horizontalAdvance(value),
                            QFontMetricsF(captionFont).horizontalAdvance(caption));
        p.setPen(Qt::white);
        p.setFont(valueFont);
        // The extra unit of width leaves slack for rounding of fractional text widths.
        p.drawText(QRectF(x, y, w + 1, valueHeight), Qt::AlignLeft | Qt::AlignVCenter, value);
        p.setPen(Theme::tertiary());
        p.setFont(captionFont);
        p.drawText(QRectF(x, y + valueHeight, w + 1, captionHeight), Qt::AlignLeft | Qt::AlignVCenter, caption);
        x += w + 12;
    }
    y += valueHeight + captionHeight + spacing;

    // The week line at the bottom; the chart takes the height between.
    QFont weekFont = PanelStyle::font(10);
    double weekHeight = QFontMetricsF(weekFont).height();
    // Placed from the bottom up, independent of `y`, so the chart below absorbs changes in the
    // card's height.
    QRectF weekRect(area.left(), area.bottom() - weekHeight, area.width(), weekHeight);
    p.setPen(Theme::tertiary());
    p.setFont(weekFont);
    p.drawText(weekRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(weekFont).elidedText(t.weekLine, Qt::ElideRight, weekRect.width()));

    QRectF chart(area.left(), y, area.width(), weekRect.top() - spacing - y);
    // On a card too low for a chart, only the texts are drawn. Returning on an empty series also
    // keeps the division by its size below from dividing by zero.
    if (s.daily.empty() || chart.height() <= 0) return;
    QFont dayFont = PanelStyle::font(9);
    double labelHeight = QFontMetricsF(dayFont).height();
    // Room for the weekday letters is taken off first, with a gap of 2 between them and the bars.
    double barsBottom = chart.bottom() - labelHeight - 2;
    double barsHeight = std::max(0.0, barsBottom - chart.top());
    double maxMinutes = 0;
    // The busiest day sets the scale, so bar heights compare days with each other and not with a
    // fixed goal.
    for (const DailyStat& d : s.daily) maxMinutes = std::max(maxMinutes, d.focusSeconds / 60);
    double slot = chart.width() / static_cast<double>(s.daily.size());
    // Seven days in 212 give slots of about 30.3 and bars of about 18.8. The cap of 22 matters for
    // shorter series: five days would otherwise get bars about 26 wide.
    double barWidth = std::min(slot * 0.62, 22.0);
    for (size_t i = 0; i < s.daily.size(); ++i) {
        const DailyStat& d = s.daily[i];
        double cx = chart.left() + slot * (static_cast<double>(i) + 0.5);
        bool today = i + 1 == s.daily.size();  // the series ends with today
        // With 60 of bar height and a best day of 50 minutes, a day of 25 minutes gets 30. If no
        // day has focus time, the zero maximum is never divided by and each day falls through to
        // the stub.
        double h = maxMinutes > 0 ? barsHeight * (std::max(0.0, d.focusSeconds) / 60) / maxMinutes : 0;
        if (h <= 0) {
            // A faint stub marks a day without focus.
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::white(0.08));
            p.drawRoundedRect(QRectF(cx - barWidth / 2, barsBottom - 2, barWidth, 2), 1, 1);
        } else {
            QColor fill = orange;
            // Earlier days are dimmed, so today's bar stands out at full strength.
            if (!today) fill.setAlphaF(0.45f);
            QPainterPath bar;
            // The radius shrinks with very short bars: one 4 high gets 2 instead of 3, so the
            // corners never exceed half its height.
            bar.addRoundedRect(QRectF(cx - barWidth / 2, barsBottom - h, barWidth, h), std::min(3.0, h / 2),
                               std::min(3.0, h / 2));
            p.fillPath(bar, fill);
        }
        p.setPen(today ? Theme::secondary() : Theme::tertiary());
        p.setFont(dayFont);
        p.drawText(QRectF(cx - slot / 2, barsBottom + 2, slot, labelHeight), Qt::AlignCenter, narrowWeekday(d.date));
    }
}

}  // namespace brimlet
