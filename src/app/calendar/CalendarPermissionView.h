#pragma once

#include <QWidget>

class QLabel;

namespace brimlet {

class CalendarService;
class PillButton;

// Shown instead of the Calendar tab while no calendar folder can be read:
// a button to choose the folder, or, when the chosen one cannot be read, to
// choose another.
class CalendarPermissionView : public QWidget {
    Q_OBJECT
public:
    explicit CalendarPermissionView(CalendarService& calendar, QWidget* parent = nullptr);

    PillButton* button() const { return button_; }
    void sync();

private:
    CalendarService& calendar_;
    QLabel* note_ = nullptr;
    PillButton* button_ = nullptr;
};

}  // namespace brimlet
