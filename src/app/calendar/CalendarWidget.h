#pragma once

#include <QWidget>

#include "app/calendar/CalendarFormats.h"

class QLabel;
class QVBoxLayout;

namespace brimlet {

class CalendarService;
class PillButton;

// The home tab's "Up Next" card: today's date and the next three events as
// compact rows, or a button that leads to choosing the calendar folder.
class CalendarWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowCount = 3;

    explicit CalendarWidget(CalendarService& calendar, QWidget* parent = nullptr);

    // What the card shows, for tests.
    QString dateText() const;
    QString message() const;
    QString buttonTitle() const;
    int rows() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    CalendarService& calendar_;
    CalendarFormats formats_;
    QLabel* date_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QLabel* message_ = nullptr;
    PillButton* button_ = nullptr;
    int rows_ = 0;
};

}  // namespace brimlet
