#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/storage/Date.h"
#include "core/tasks/TaskItem.h"
#include "core/text/Calendar.h"

class QLabel;
class QMimeData;
class QScrollArea;
class QVBoxLayout;

namespace brimlet {

class FocusStarter;
class Preferences;
class TaskCard;
class TaskStore;

// One column of the week board: its heading and cards, and the drop target
// that plans a dropped task for the column's day (the Inbox column, with no
// day, takes the day away).
class TaskDayColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 136;
    static constexpr size_t cardBatch = 24;  // cards built at a time

    TaskDayColumn(TaskStore& store, FocusStarter* focus, Preferences& prefs, QWidget* parent = nullptr);

    void setContent(const QString& title, std::optional<Date> day, const std::vector<TaskItem>& items, Date now,
                    const Calendar& calendar);

    const QString& title() const { return title_; }
    const std::optional<Date>& day() const { return day_; }
    bool isToday() const { return isToday_; }
    bool isTargeted() const { return targeted_; }
    void setTargeted(bool targeted);
    int openCount() const { return openCount_; }
    QString placeholderText() const;
    bool showsPlaceholder() const;
    // The built cards: the first ones, more as the column scrolls.
    std::vector<TaskCard*> cards() const;
    size_t itemCount() const { return items_.size(); }
    QScrollArea* scrollArea() const { return scroll_; }
    QColor headingColor() const;

    // Plans the ids a drop names; false (refused) when it names none.
    bool dropTasks(const QMimeData& mime);

    // Pointer feedback of a drop; the shared haptics unless a test replaces it.
    std::function<void()> tap;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void updateHeading();
    void buildCards(bool tasksChanged);
    void scrolled(int value);

    TaskStore& store_;
    FocusStarter* focus_;
    Preferences& prefs_;
    QString title_;
    std::optional<Date> day_;
    bool isToday_ = false;
    bool targeted_ = false;
    int openCount_ = 0;
    std::vector<TaskItem> items_;  // every task of the column
    size_t builtLimit_ = cardBatch;
    Date now_;
    std::optional<Calendar> calendar_;
    std::vector<std::string> order_;
    std::map<std::string, TaskCard*> cards_;

    QLabel* tray_;
    QLabel* heading_;
    QLabel* count_;
    QWidget* body_;
    QScrollArea* scroll_;
    QVBoxLayout* list_;
    QLabel* placeholder_;
};

}  // namespace brimlet
