#pragma once

#include <QString>

#include "app/calendar/CalendarFormats.h"
#include "app/kit/HoverRowButton.h"
#include "core/calendar/CalendarEvent.h"
#include "core/storage/Date.h"

namespace brimlet {

class CalendarService;
class PillButton;

// One event: its calendar's colour bar, the title over the time line, and a
// Join pill when it has a meeting link. A click opens the calendar; the pill
// opens the link.
class EventRow : public HoverRowButton {
    Q_OBJECT
public:
    EventRow(CalendarService& calendar, CalendarEvent event, bool compact, QWidget* parent = nullptr);

    const CalendarEvent& event() const { return event_; }
    PillButton* joinButton() const { return join_; }
    // "All day", or the times with "Now · " before them while running and,
    // in the tab, " · " and the location when there is no join link.
    static QString timeText(const CalendarEvent& event, Date now, bool compact, const DateFormat& time);
    // Opens a meeting link: only http and https.
    static bool openJoinLink(const std::string& url);
    static bool isJoinLink(const std::string& url);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CalendarService& calendar_;
    CalendarEvent event_;
    bool compact_;
    CalendarFormats formats_;
    PillButton* join_ = nullptr;
};

}  // namespace brimlet
