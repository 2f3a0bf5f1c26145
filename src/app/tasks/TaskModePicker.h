#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <functional>

#include "app/tasks/TaskPaneMode.h"

namespace brimlet {

// The segmented picker of the Tasks tab's modes, with the count of today's
// open tasks and of the Inbox beside their titles (when above 0). Each
// segment keeps its width whatever its count, so the picker and the entry
// field beside it never shift as tasks come and go; the selection slides to
// a newly chosen segment on the quick spring.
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
    // The selection's capsule where it is drawn now: a segment's rectangle
    // at rest, between two while it slides.
    QRectF selectionRect() const;
    bool isAnimating() const { return slide_.state() == QAbstractAnimation::Running; }
    QVariantAnimation& selectionAnimation() { return slide_; }
    void finishAnimation();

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
    QRectF slideFrom_;
    double slideProgress_ = 1;
    QVariantAnimation slide_;
};

}  // namespace brimlet
