/*
 * Draws a card that mirrors the calendar service's access state and coming events. Each change
 * signal from the service runs one full rebuild, which empties the content column and fills it
 * again, so no row is updated in place. The rebuild leaves event rows, a line of text or a button
 * that asks the service for access, and the getters read back what it left.
 */
#include "app/calendar/CalendarWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "app/calendar/CalendarService.h"
#include "app/calendar/EventRow.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/SectionTitle.h"
#include "app/kit/Theme.h"

namespace brimlet {

CalendarWidget::CalendarWidget(CalendarService& calendar, QWidget* parent)
    : QWidget(parent), calendar_(calendar), formats_(calendar.calendar()) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    auto* title = makeSectionTitle(QStringLiteral("Up Next"));
    header->addWidget(title);
    header->addStretch(1);
    date_ = new QLabel;
    date_->setTextFormat(Qt::PlainText);
    date_->setFont(PanelStyle::font(11, QFont::DemiBold));
    date_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::secondary().name(QColor::HexArgb)));
    header->addWidget(date_);
    header->setContentsMargins(4, 2, 4, 0);
    column->addLayout(header);
    content_ = new QVBoxLayout;
    content_->setSpacing(2);
    column->addLayout(content_, 1);
    connect(&calendar_, &CalendarService::changed, this, &CalendarWidget::sync);
    // The signal only covers later changes, so this first call fills the card from what the
    // service already holds.
    sync();
}

QString CalendarWidget::dateText() const {
    return date_->text();
}
QString CalendarWidget::message() const {
    return message_ ? message_->text() : QString();
}
QString CalendarWidget::buttonTitle() const {
    return button_ ? button_->text() : QString();
}
int CalendarWidget::rows() const {
    return rows_;
}

void CalendarWidget::sync() {
    date_->setText(QString::fromStdString(formats_.widgetDate.format(calendar_.now())));
    // takeAt() gives up the layout item but not its widget, so both are released here. The widget
    // goes through deleteLater() so that it outlives a signal of its own that may still be
    // running. Stretches have no widget, hence the null test.
    while (QLayoutItem* item = content_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // The old widgets are on their way out, and message() and buttonTitle() would otherwise read
    // through dangling pointers.
    message_ = nullptr;
    button_ = nullptr;
    rows_ = 0;
    auto access = calendar_.access();
    if (access == CalendarService::Access::granted && !calendar_.upcoming().empty()) {
        for (const CalendarEvent& event : calendar_.upcoming()) {
            if (rows_ == rowCount) break;
            content_->addWidget(new EventRow(calendar_, event, true));
            ++rows_;
        }
        content_->addStretch(1);
        return;
    }
    // Paired with the stretch at the end, this centres the message or button vertically; event
    // rows get only a trailing stretch and stay at the top.
    content_->addStretch(1);
    // With the desktop store a folder choice wouldn't help, so a failed read shows text instead of
    // the button.
    if (access == CalendarService::Access::granted || calendar_.usesDesktopStore()) {
        message_ = new QLabel(access == CalendarService::Access::granted
                                  ? QStringLiteral("No more events in the next 24 hours.")
                                  : QStringLiteral("Couldn't read the calendars"));
        message_->setTextFormat(Qt::PlainText);
        message_->setWordWrap(true);
        message_->setAlignment(Qt::AlignHCenter);
        message_->setFont(PanelStyle::font(11));
        message_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::tertiary().name(QColor::HexArgb)));
        content_->addWidget(message_);
    } else {
        bool undetermined = access == CalendarService::Access::notDetermined;
        button_ =
            new PillButton(undetermined ? QStringLiteral("Choose Calendar") : QStringLiteral("Calendar folder off"));
        button_->setTint(Qt::white);
        connect(button_, &QAbstractButton::clicked, this, [this] { calendar_.requestAccess(); });
        content_->addWidget(button_, 0, Qt::AlignHCenter);
    }
    content_->addStretch(1);
}

void CalendarWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PanelStyle::drawCard(p, QRectF(rect()));
}

}  // namespace brimlet
