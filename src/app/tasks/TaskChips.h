#pragma once

#include <QWidget>
#include <vector>

#include "app/tasks/TaskChip.h"
#include "app/tasks/TaskRowContext.h"
#include "core/storage/Date.h"
#include "core/tasks/ParsedTaskInput.h"
#include "core/tasks/TaskItem.h"
#include "core/text/Calendar.h"

class QHBoxLayout;

namespace brimlet {

// A row of chips, 4 points apart: a task's reminder or carried-over day, its
// deadline and its repeat rule, as its context allows; or the entry field's
// preview of typed text. Chips are reused as the row changes.
class TaskChips : public QWidget {
    Q_OBJECT
public:
    explicit TaskChips(QWidget* parent = nullptr);

    void setChips(std::vector<TaskChipLook> chips);
    const std::vector<TaskChipLook>& chips() const { return looks_; }
    // On a narrow card: chips that do not fit go on to the next line, 3
    // points below, instead of widening the card.
    void setWrapping(bool wrapping);
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Up to three chips for a task: open tasks show the reminder (or, in
    // Today, the day they were carried over from) and the deadline; any task
    // shows its repeat rule.
    static std::vector<TaskChipLook> forTask(const TaskItem& task, TaskRowContext context, Date now,
                                             const Calendar& calendar);
    // The preview of typed text: reminder or day, deadline, repeat.
    static std::vector<TaskChipLook> forPreview(const ParsedTaskInput& parsed, const QColor& accent, Date now,
                                                const Calendar& calendar);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where each chip goes in `width`; the height taken is returned.
    int place(int width, std::vector<QRect>* places) const;

    QHBoxLayout* layout_;
    std::vector<TaskChipLook> looks_;
    std::vector<TaskChip*> widgets_;
};

}  // namespace brimlet
