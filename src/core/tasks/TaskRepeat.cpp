/*
 * Maps a repeat rule to its display title and to the date that follows a given one, leaving the
 * date arithmetic to the passed calendar. nextDate makes a single step and may return its input,
 * so a caller looping towards a target must bound the loop.
 */
#include "core/tasks/TaskRepeat.h"

namespace brimlet {

std::string_view title(TaskRepeat rule) {
    switch (rule) {
        case TaskRepeat::daily:
            return "Every day";
        case TaskRepeat::weekdays:
            return "Every weekday";
        case TaskRepeat::weekly:
            return "Every week";
        case TaskRepeat::monthly:
            return "Every month";
        case TaskRepeat::yearly:
            return "Every year";
    }
    return "";
}

Date nextDate(TaskRepeat rule, Date date, const Calendar& calendar) {
    switch (rule) {
        case TaskRepeat::daily:
            return calendar.addingDays(1, date).value_or(date);
        // With a Saturday and Sunday weekend, Friday first reaches Saturday; the loop then steps
        // to Sunday and Monday and stops there.
        case TaskRepeat::weekdays: {
            auto next = calendar.addingDays(1, date);
            if (!next) return date;
            Date reached = *next;
            // A calendar whose every day is a weekend day must not loop forever.
            for (int guard = 0; guard < 7 && calendar.isWeekend(reached); ++guard) {
                auto step = calendar.addingDays(1, reached);
                if (!step) return reached;
                reached = *step;
            }
            return reached;
        }
        case TaskRepeat::weekly:
            return calendar.addingDays(7, date).value_or(date);
        case TaskRepeat::monthly:
            return calendar.addingMonths(1, date).value_or(date);
        case TaskRepeat::yearly:
            return calendar.addingYears(1, date).value_or(date);
    }
    return date;
}

}  // namespace brimlet
