/*
 * Shows one calendar event as a hand-painted clickable row, with a real child button when the
 * event has a join link. The row holds its own copy of the event, so clicks and repaints don't
 * depend on the service's list, which may be replaced meanwhile. A click on the row goes to the
 * service, while the child button opens the link after a scheme check. Resizing places that
 * button, and painting reads its position to know where the text must end.
 */
#include "app/calendar/EventRow.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QPainter>
#include <QUrl>

#include "app/calendar/CalendarService.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/Theme.h"

namespace brimlet {

EventRow::EventRow(CalendarService& calendar, CalendarEvent event, bool compact, QWidget* parent)
    : HoverRowButton(10, parent),
      calendar_(calendar),
      event_(std::move(event)),
      compact_(compact),
      formats_(calendar.calendar()) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(compact_ ? 34 : 40);
    connect(this, &QAbstractButton::clicked, this, [this] { calendar_.open(event_); });
    if (event_.joinURL) {
        join_ = new PillButton(QStringLiteral("Join"), this);
        join_->setProminent(true);
        join_->setTint(QColor(QString::fromStdString(event_.color)));
        join_->setToolTip(QString::fromStdString(*event_.joinURL));
        connect(join_, &QAbstractButton::clicked, this, [this] { openJoinLink(*event_.joinURL); });
    }
}

// An all-day event returns early and so never gets the "Now" prefix. If `time` yields 10:00 and
// 11:00, a running event in Room 4 without a link reads "Now · 10:00 – 11:00 · Room 4" in the full
// row, and loses the room in the compact one.
QString EventRow::timeText(const CalendarEvent& event, Date now, bool compact, const DateFormat& time) {
    if (event.isAllDay) return QStringLiteral("All day");
    QString text = QString::fromStdString(time.format(event.start)) + QStringLiteral(" \u2013 ") +
                   QString::fromStdString(time.format(event.end));
    if (event.isRunning(now)) text = QStringLiteral("Now \u00B7 ") + text;
    if (event.location && !event.joinURL && !compact)
        text += QStringLiteral(" \u00B7 ") + QString::fromStdString(*event.location);
    return text;
}

// Calendar data can carry any text as a link. Strict parsing rejects malformed input instead of
// repairing it, and text without a scheme fails the comparison just as file: does.
bool EventRow::isJoinLink(const std::string& url) {
    QUrl link(QString::fromStdString(url), QUrl::StrictMode);
    QString scheme = link.scheme().toLower();
    return link.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

// False means the link was refused or the desktop could not open it. Parsing is strict here too,
// so the URL opened is the one that was checked.
bool EventRow::openJoinLink(const std::string& url) {
    if (!isJoinLink(url)) return false;
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

QSize EventRow::sizeHint() const {
    // Keep these heights equal to the fixed ones set in the constructor.
    return {240, compact_ ? 34 : 40};
}

void EventRow::resizeEvent(QResizeEvent* e) {
    HoverRowButton::resizeEvent(e);
    if (join_) {
        QSize hint = join_->sizeHint();
        join_->setGeometry(width() - 6 - hint.width(), (height() - hint.height()) / 2, hint.width(), hint.height());
    }
}

void EventRow::paintEvent(QPaintEvent* e) {
    HoverRowButton::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QColor color(QString::fromStdString(event_.color));
    QRectF content = QRectF(rect()).adjusted(6, 5, -6, -5);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(content.left(), content.top(), 3, content.height()), 2, 2);

    double left = content.left() + 3 + 8;
    // In a row 240 wide with a pill 50 wide, the pill starts at 184, so text runs from 17 to 176;
    // without a pill it runs to 234.
    double right = join_ ? join_->geometry().left() - 8 : content.right();
    QFont titleFont = PanelStyle::font(compact_ ? 11.5 : 12.5, QFont::DemiBold);
    QFont timeFont = PanelStyle::font(10.5);
    QFontMetricsF titleMetrics(titleFont), timeMetrics(timeFont);
    double total = titleMetrics.height() + 1 + timeMetrics.height();
    double top = content.center().y() - total / 2;
    p.setFont(titleFont);
    p.setPen(Qt::white);
    p.drawText(QRectF(left, top, right - left, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(QString::fromStdString(event_.title), Qt::ElideRight, right - left));
    // One clock reading serves both the colour and the text, so they agree even as the event
    // starts or ends.
    Date now = calendar_.now();
    p.setFont(timeFont);
    p.setPen(event_.isRunning(now) ? color : Theme::secondary());
    p.drawText(QRectF(left, top + titleMetrics.height() + 1, right - left, timeMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               timeMetrics.elidedText(timeText(event_, now, compact_, formats_.time), Qt::ElideRight, right - left));
}

}  // namespace brimlet
