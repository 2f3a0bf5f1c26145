#pragma once

#include <QWidget>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace brimlet {

class Preferences;
class TaskStore;
class TaskViewClock;

// The home tab's tasks widget: up to four of today's open tasks with a check
// box and their reminder time, or a line saying there is nothing to do.
class TasksWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr size_t maxRows = 4;

    TasksWidget(TaskStore& store, Preferences& prefs, QWidget* parent = nullptr);

    void refresh();
    QString countText() const;
    QString emptyText() const;  // empty while rows are shown
    // The titles shown, top to bottom.
    std::vector<QString> titles() const;
    // Ticks the row at `index` as its check box does.
    void toggleRow(size_t index);
    const TaskViewClock& clock() const { return *clock_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TaskStore& store_;
    Preferences& prefs_;
    QLabel* count_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
    QLabel* empty_;
    std::vector<QString> titles_;
    std::vector<std::string> ids_;
    TaskViewClock* clock_;
};

}  // namespace brimlet
