#pragma once

#include <QWidget>
#include <memory>

#include "app/calendar/CalendarFormats.h"
#include "core/storage/Signal.h"

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace brimlet {

class CalendarService;
class Preferences;

// The Calendar tab: the selected day's title, a strip of seven days from
// today (shifted by whole weeks), the day's events with Join pills, and
// today's reminders; or, without a calendar folder, the prompt to choose one.
class CalendarPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int leftColumnWidth = 214;

    CalendarPane(CalendarService& calendar, Preferences& prefs, QWidget* parent = nullptr);
    ~CalendarPane() override;

    int weekOffset() const { return weekOffset_; }
    // The strip's seven days: today plus 7 × offset days, then the six after.
    static std::vector<Date> stripDays(int weekOffset, Date now, const Calendar& calendar);
    // Moves the strip and the selection by whole weeks.
    void moveWeeks(int weeks);
    void selectToday();
    // What is on show, for tests.
    bool showsPrompt() const;
    QString dayTitle() const;
    QWidget* eventList() const { return list_; }

private:
    void sync();
    void rebuildList();

    CalendarService& calendar_;
    Preferences& prefs_;
    CalendarFormats formats_;
    int weekOffset_ = 0;
    std::vector<Subscription> subscriptions_;
    QStackedLayout* stack_ = nullptr;
    QWidget* prompt_ = nullptr;
    QWidget* columns_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* strip_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
};

}  // namespace brimlet
