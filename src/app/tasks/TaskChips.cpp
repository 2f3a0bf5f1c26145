/*
 * Turns a task or parsed input into chip looks and keeps a row of chip widgets in step with them.
 * The static builders only produce looks; setChips compares them with the last ones and updates
 * the widgets by position. A null layout_ is the sole record of wrapping mode: with a layout Qt
 * sets the chips on one line, without one place() works out the positions that resizeEvent applies
 * and the size overrides measure.
 */
#include "app/tasks/TaskChips.h"

#include <QHBoxLayout>

#include "app/kit/PanelStyle.h"
#include "app/kit/Theme.h"
#include "app/tasks/TaskViewKit.h"
#include "core/tasks/TaskDates.h"
#include "core/tasks/TaskPlanner.h"
#include "core/tasks/TaskRepeat.h"

namespace brimlet {

using TaskViewKit::qt;

namespace {
constexpr int chipSpacing = 4;
constexpr int lineSpacing = 3;
}  // namespace

TaskChips::TaskChips(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(chipSpacing);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hide();  // until it has a chip, so an empty row takes no room or spacing
}

void TaskChips::setWrapping(bool wrapping) {
    if (wrapping == !layout_) return;
    if (wrapping) {
        // Deleting a layout leaves its widgets alive as children of this one, so the chips stay
        // and resizeEvent positions them from now on.
        delete layout_;
        layout_ = nullptr;
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    } else {
        layout_ = new QHBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(chipSpacing);
        // The new layout knows nothing of the chips made earlier; they are added in the order of
        // looks_.
        for (auto* chip : widgets_) layout_->addWidget(chip);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    updateGeometry();
}

// Fills lines greedily. Chips 40, 50 and 30 wide and 16 high in a width of 100 go to (0, 0), (44,
// 0) and, as 98 + 30 exceeds 100, (0, 19), for a height of 35. The test x > 0 lets a chip wider
// than the line stand alone instead of leaving an empty line before it. No chips take no height.
int TaskChips::place(int width, std::vector<QRect>* places) const {
    int x = 0, y = 0, lineHeight = 0;
    for (auto* chip : widgets_) {
        QSize size = chip->sizeHint();
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += lineHeight + lineSpacing;
            lineHeight = 0;
        }
        if (places) places->push_back(QRect(QPoint(x, y), size));
        x += size.width() + chipSpacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    return y + lineHeight;
}

bool TaskChips::hasHeightForWidth() const {
    return !layout_;
}

int TaskChips::heightForWidth(int width) const {
    return layout_ ? QWidget::heightForWidth(width) : place(width, nullptr);
}

QSize TaskChips::sizeHint() const {
    if (layout_) return QWidget::sizeHint();
    int width = 0;
    // The width of all chips on one line: 40, 50 and 30 give 128, at which place() just fits them
    // without a break.
    for (auto* chip : widgets_) width += chip->sizeHint().width() + (width > 0 ? chipSpacing : 0);
    return {width, place(width, nullptr)};
}

QSize TaskChips::minimumSizeHint() const {
    if (layout_) return QWidget::minimumSizeHint();
    // The narrowest width at which no chip sticks out is that of the widest one; the height is
    // what wrapping at that width needs.
    int widest = 0;
    for (auto* chip : widgets_) widest = std::max(widest, chip->sizeHint().width());
    return {widest, place(widest, nullptr)};
}

void TaskChips::resizeEvent(QResizeEvent* event) {
    // setChips calls this with null to place the chips again when the widget's own size has not
    // changed; the base class gets real events only.
    if (event) QWidget::resizeEvent(event);
    if (layout_) return;
    std::vector<QRect> places;
    place(width(), &places);
    for (size_t i = 0; i < widgets_.size(); ++i) widgets_[i]->setGeometry(places[i]);
}

void TaskChips::setChips(std::vector<TaskChipLook> chips) {
    if (chips == looks_) return;
    looks_ = std::move(chips);
    // Surplus widgets go from the end, so widgets_[i] keeps matching looks_[i].
    while (widgets_.size() > looks_.size()) {
        delete widgets_.back();
        widgets_.pop_back();
    }
    for (size_t i = 0; i < looks_.size(); ++i) {
        if (i < widgets_.size()) {
            widgets_[i]->setLook(looks_[i]);
        } else {
            auto* chip = new TaskChip(looks_[i], this);
            if (layout_) layout_->addWidget(chip);
            chip->show();  // a child made after its parent was shown stays hidden otherwise
            widgets_.push_back(chip);
        }
    }
    setVisible(!looks_.empty());
    updateGeometry();
    if (!layout_) resizeEvent(nullptr);
}

std::vector<TaskChipLook> TaskChips::forTask(const TaskItem& task, TaskRowContext context, Date now,
                                             const Calendar& calendar) {
    std::vector<TaskChipLook> chips;
    if (!task.isDone) {
        if (task.remindAt) {
            bool overdue = *task.remindAt < now;
            std::string text = context == TaskRowContext::day ? TaskDates::time(calendar).format(*task.remindAt)
                                                              : TaskDates::reminder(*task.remindAt, now, calendar);
            chips.push_back(
                {"bell.fill", qt(text), overdue ? PanelStyle::systemOrange() : Theme::secondary(), overdue, {}});
        } else if (context == TaskRowContext::today) {
            // Only reached without a reminder. A day planned before today gets the chip; today's
            // own date would say nothing in this context.
            auto planned = TaskPlanner::plannedDay(task, calendar);
            if (planned && *planned < calendar.startOfDay(now))
                chips.push_back(
                    {"calendar", qt(TaskDates::label(*planned, now, calendar)), PanelStyle::systemRed(), true, {}});
        }
        if (task.deadline) {
            bool past = *task.deadline < now;
            // Counted from day start to day start, not in hours: at 10:00 on Monday a deadline at
            // 23:00 on Tuesday is one day off and orange, one at 08:00 on Wednesday is two days
            // off and plain. A deadline earlier today is past, which is tested first and wins over
            // soon.
            int64_t days = calendar.daysBetween(calendar.startOfDay(now), calendar.startOfDay(*task.deadline));
            bool soon = !past && days <= 1;
            QColor tint = past ? PanelStyle::systemRed() : soon ? PanelStyle::systemOrange() : Theme::secondary();
            chips.push_back(
                {"flag.fill", qt(TaskDates::deadline(*task.deadline, now, calendar)), tint, past || soon, {}});
        }
    }
    // Outside the check for done tasks, and a symbol alone: the rule's words are in the tooltip.
    if (task.repeatRule)
        chips.push_back({"repeat", std::nullopt, Theme::tertiary(), false, qt(title(*task.repeatRule))});
    return chips;
}

std::vector<TaskChipLook> TaskChips::forPreview(const ParsedTaskInput& parsed, const QColor& accent, Date now,
                                                const Calendar& calendar) {
    std::vector<TaskChipLook> chips;
    // A reminder takes the place of the day, so the two never show together.
    if (parsed.remindAt)
        chips.push_back({"bell.fill", qt(TaskDates::reminder(*parsed.remindAt, now, calendar)), accent, true, {}});
    else if (parsed.day)
        chips.push_back({"calendar", qt(TaskDates::label(*parsed.day, now, calendar)), accent, true, {}});
    if (parsed.deadline)
        chips.push_back({"flag.fill",
                         qt(TaskDates::deadline(*parsed.deadline, now, calendar)),
                         PanelStyle::systemOrange(),
                         true,
                         {}});
    if (parsed.repeatRule) {
        QString words = qt(title(*parsed.repeatRule));
        // Shortens the chip, so "Every week" reads "week" beside the repeat symbol, while the
        // tooltip keeps the full title.
        words.remove(QStringLiteral("Every "));
        chips.push_back({"repeat", words, accent, true, qt(title(*parsed.repeatRule))});
    }
    return chips;
}

}  // namespace brimlet
