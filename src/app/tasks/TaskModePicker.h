#pragma once

#include <QWidget>
#include <functional>

#include "app/tasks/TaskPaneMode.h"

namespace brimlet {

// The segmented picker of the Tasks tab's modes, with the count of today's
// open tasks and of the Inbox beside their titles (when above 0).
class TaskModePicker : public QWidget {
    Q_OBJECT
public:
    explicit TaskModePicker(QWidget* parent = nullptr);

    void setMode(TaskPaneMode mode);
    TaskPaneMode mode() const { return mode_; }
    void setCounts(int today, int inbox);
    // The count shown beside a mode, 0 when none is.
    int count(TaskPaneMode mode) const;
    QRect segmentRect(TaskPaneMode mode) const;

    std::function<void(TaskPaneMode)> onSelect;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    qreal segmentWidth(TaskPaneMode mode) const;

    TaskPaneMode mode_ = TaskPaneMode::today;
    int today_ = 0;
    int inbox_ = 0;
};

}  // namespace brimlet
