/*
 * Lays out the Calendar tab and redraws it from the calendar service, which holds the selected
 * day, the events and the reminders; the pane itself keeps the strip's week offset. Clicks change
 * the service or the offset, the service emits its changed signal, and sync answers by choosing
 * between prompt and columns, setting the title, repainting the strip and rebuilding the list. The
 * strip computes its days afresh for painting and for clicks, so both follow the same offset. The
 * constructor has to create the widgets before it calls sync, which uses them.
 */
#include "app/calendar/CalendarPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>

#include "app/calendar/CalendarPermissionView.h"
#include "app/calendar/CalendarService.h"
#include "app/calendar/EventRow.h"
#include "app/kit/BrimletIconButton.h"
#include "app/kit/EmptyPaneView.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/SectionTitle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QColor accentColor(const Preferences& prefs) {
    return PanelStyle::accent(prefs);
}

// The seven day cells between the week arrows.
class WeekStrip : public QWidget {
public:
    // Seven cells and the six gaps between them take 7 × 22 + 6 × 2 = 166 pixels.
    static constexpr int cellWidth = 22;
    static constexpr int cellHeight = 34;
    static constexpr int gap = 2;

    WeekStrip(CalendarPane& pane, CalendarService& calendar, Preferences& prefs, const CalendarFormats& formats,
              QWidget* parent)
        : QWidget(parent), pane_(pane), calendar_(calendar), prefs_(prefs), formats_(formats) {
        setFixedHeight(cellHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(gap);
        auto* previous = new BrimletIconButton("chevron.left", 20, this);
        previous->setTint(Qt::white);
        auto* next = new BrimletIconButton("chevron.right", 20, this);
        next->setTint(Qt::white);
        row->addWidget(previous, 0, Qt::AlignVCenter);
        // The day cells are painted, not widgets, so the layout only keeps their 166 pixels free
        // between the two arrows.
        row->addSpacing(7 * cellWidth + 6 * gap);
        row->addWidget(next, 0, Qt::AlignVCenter);
        row->addStretch(1);
        connect(previous, &QAbstractButton::clicked, this, [this] { pane_.moveWeeks(-1); });
        connect(next, &QAbstractButton::clicked, this, [this] { pane_.moveWeeks(1); });
        previous_ = previous;
    }

    // Painting and hit testing both use this rectangle, so a click lands on the cell that was
    // drawn there. QRect::right() is the last pixel inside, hence the + 1: with a left arrow whose
    // right() is 19, cell 0 starts at 22 and cell 2 at 22 + 2 × 24 = 70.
    QRectF cellRect(int index) const {
        double left = previous_->geometry().right() + 1 + gap;
        return QRectF(left + index * (cellWidth + gap), 0, cellWidth, cellHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const Calendar& cal = calendar_.calendar();
        Date now = calendar_.now();
        auto days = CalendarPane::stripDays(pane_.weekOffset(), now, cal);
        for (size_t i = 0; i < days.size(); ++i) {
            QRectF cell = cellRect(static_cast<int>(i));
            bool selected = cal.isSameDay(days[i], calendar_.selectedDate());
            bool today = cal.isSameDay(days[i], now);
            if (selected) {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawRoundedRect(cell, 8, 8);
            }
            QFont weekday = PanelStyle::font(9, QFont::DemiBold);
            QFont number = PanelStyle::font(12, QFont::DemiBold);
            p.setFont(weekday);
            p.setPen(selected ? QColor(0, 0, 0, 153) : Theme::tertiary());
            // The 34 pixel cell is split at 17: the weekday sits at the bottom of the band from 3
            // to 17, the number at the top of the band from 17 to 31, so the two lines meet in the
            // middle.
            p.drawText(cell.adjusted(0, 3, 0, -cell.height() / 2), Qt::AlignHCenter | Qt::AlignBottom,
                       text(formats_.weekdayShort.format(days[i])));
            p.setFont(number);
            // Selection wins over today: the selected cell is white and needs black text, so the
            // accent marks today only while another day is selected.
            p.setPen(selected ? QColor(Qt::black) : today ? accentColor(prefs_) : QColor(Qt::white));
            p.drawText(cell.adjusted(0, cell.height() / 2, 0, -3), Qt::AlignHCenter | Qt::AlignTop,
                       text(formats_.dayNumber.format(days[i])));
        }
    }
    // Works out the days as paintEvent does and looks for the cell under the pointer. A click in a
    // gap between cells matches none and changes nothing. The repaint comes back through the
    // service's changed signal.
    void mouseReleaseEvent(QMouseEvent* event) override {
        auto days = CalendarPane::stripDays(pane_.weekOffset(), calendar_.now(), calendar_.calendar());
        for (size_t i = 0; i < days.size(); ++i)
            if (cellRect(static_cast<int>(i)).contains(event->position())) {
                calendar_.setSelectedDate(days[i]);
                return;
            }
    }

private:
    CalendarPane& pane_;
    CalendarService& calendar_;
    Preferences& prefs_;
    const CalendarFormats& formats_;
    // Kept as the left anchor from which cellRect measures.
    QWidget* previous_ = nullptr;
};

// Plain text keeps markup in a calendar file's title from being rendered. The colour is written
// with its alpha, so QColor(255, 69, 58, 230) becomes #e6ff453a in the style sheet. The label has
// no parent until a layout takes it.
QLabel* plainLabel(const QString& value, double size, QFont::Weight weight, const QColor& color) {
    auto* label = new QLabel(value);
    label->setTextFormat(Qt::PlainText);
    label->setFont(PanelStyle::font(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

// One open reminder: the completion circle, the title and the due time.
QWidget* reminderRow(CalendarService& calendar, const ReminderItem& reminder, const CalendarFormats& formats) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(8);
    auto* done = new BrimletIconButton("circle", 18, row);
    done->setTint(QColor(text(reminder.color)));
    done->setToolTip(QStringLiteral("Mark as completed"));
    // The lambda holds its own copy of the reminder, because the service replaces its list on a
    // reload while this row may still be on screen. With the row as context, the connection ends
    // when the row is deleted.
    QObject::connect(done, &QAbstractButton::clicked, row, [&calendar, reminder] { calendar.complete(reminder); });
    layout->addWidget(done);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    auto* title = plainLabel(text(reminder.title), 12, QFont::Medium, Qt::white);
    lines->addWidget(title);
    if (reminder.due) {
        // Judged against the time at which the row is built; the colour changes only with the next
        // rebuild of the list.
        bool overdue = reminder.isOverdue(calendar.now());
        lines->addWidget(plainLabel(text(formats.reminder.format(*reminder.due)), 10, QFont::Normal,
                                    overdue ? QColor(255, 69, 58, 230) : Theme::tertiary()));
    }
    layout->addLayout(lines, 1);
    return row;
}

}  // namespace

// With today the 15th and an offset of -1 the strip runs from the 8th to the 14th. If the shifted
// start can't be computed the strip starts at today, and a day that can't be computed is left out,
// so callers go by the size of the result instead of counting on seven.
std::vector<Date> CalendarPane::stripDays(int weekOffset, Date now, const Calendar& calendar) {
    Date today = calendar.startOfDay(now);
    Date first = calendar.addingDays(7 * static_cast<int64_t>(weekOffset), today).value_or(today);
    std::vector<Date> days;
    for (int i = 0; i < 7; ++i)
        if (auto day = calendar.addingDays(i, first)) days.push_back(*day);
    return days;
}

CalendarPane::CalendarPane(CalendarService& calendar, Preferences& prefs, QWidget* parent)
    : QWidget(parent), calendar_(calendar), prefs_(prefs), formats_(calendar.calendar()) {
    setAttribute(Qt::WA_TranslucentBackground);
    stack_ = new QStackedLayout(this);
    prompt_ = new CalendarPermissionView(calendar_, this);
    stack_->addWidget(prompt_);

    columns_ = new QWidget(this);
    auto* row = new QHBoxLayout(columns_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* left = new QWidget(columns_);
    left->setFixedWidth(leftColumnWidth);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(8);
    title_ = plainLabel(QString(), 15, QFont::DemiBold, Qt::white);
    title_->setWordWrap(true);
    // Room for two wrapped lines and two spare pixels; a longer title is cut off instead of
    // pushing the strip down.
    title_->setMaximumHeight(QFontMetrics(title_->font()).lineSpacing() * 2 + 2);
    leftColumn->addWidget(title_);
    // The strip keeps a reference to formats_, which the initializer list has already filled.
    strip_ = new WeekStrip(*this, calendar_, prefs_, formats_, left);
    leftColumn->addWidget(strip_);
    leftColumn->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    auto* today = new PillButton(QStringLiteral("Today"), left);
    today->setTint(Qt::white);
    connect(today, &QAbstractButton::clicked, this, &CalendarPane::selectToday);
    buttons->addWidget(today);
    auto* openApp = new BrimletIconButton("arrow.up.forward.app", 26, left);
    openApp->setTint(Qt::white);
    openApp->setToolTip(QStringLiteral("Open Calendar"));
    connect(openApp, &QAbstractButton::clicked, this, [this] { calendar_.openCalendarApp(); });
    buttons->addWidget(openApp);
    buttons->addStretch(1);
    leftColumn->addLayout(buttons);
    row->addWidget(left);
    left->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    scroll_ = new QScrollArea(columns_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    list_->setAttribute(Qt::WA_TranslucentBackground);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(6);
    scroll_->setWidget(list_);
    // The scroll area turns the filling on; the list shows the panel through.
    list_->setAutoFillBackground(false);
    row->addWidget(scroll_, 1);
    stack_->addWidget(columns_);

    connect(&calendar_, &CalendarService::changed, this, &CalendarPane::sync);
    // Puts the sync off to the next turn of the event loop, after the preference has finished
    // telling its subscribers. The timer has the pane as its context, so a call still waiting when
    // the pane is destroyed is dropped.
    auto later = [this] { QTimer::singleShot(0, this, [this] { sync(); }); };
    subscriptions_.push_back(prefs_.calendarShowRemindersChanged().subscribe([=](const bool&) { later(); }));
    subscriptions_.push_back(prefs_.accentChanged().subscribe([=](const AccentChoice&) { later(); }));
    // The service may have its data already, in which case no signal would come to fill the pane.
    sync();
}

CalendarPane::~CalendarPane() = default;

bool CalendarPane::showsPrompt() const {
    return stack_->currentWidget() == prompt_;
}

QString CalendarPane::dayTitle() const {
    return title_->text();
}

// Offset and selection move together, so the selected day keeps its place in the strip. With today
// the 10th and the 12th selected, one week forward shows the 17th to the 23rd with the 19th
// selected.
void CalendarPane::moveWeeks(int weeks) {
    weekOffset_ += weeks;
    if (auto day = calendar_.calendar().addingDays(7 * static_cast<int64_t>(weeks), calendar_.selectedDate()))
        calendar_.setSelectedDate(*day);
}

// The service emits changed even when today was already selected, and that signal is what brings
// the strip back from another week.
void CalendarPane::selectToday() {
    weekOffset_ = 0;
    calendar_.setSelectedDate(calendar_.calendar().startOfDay(calendar_.now()));
}

// The cast holds because the constructor stores a CalendarPermissionView in prompt_. The prompt is
// updated before it can be shown, so its old wording never appears.
void CalendarPane::sync() {
    bool granted = calendar_.access() == CalendarService::Access::granted;
    static_cast<CalendarPermissionView*>(prompt_)->sync();
    stack_->setCurrentWidget(granted ? columns_ : prompt_);
    // Without access the columns keep their last content out of sight; the next sync with access
    // refreshes them.
    if (!granted) return;
    title_->setText(text(formats_.dayTitle.format(calendar_.selectedDate())));
    strip_->update();
    rebuildList();
}

void CalendarPane::rebuildList() {
    // takeAt hands the layout item over, so it is deleted here. Its widget goes through
    // deleteLater, because the rebuild may have been set off from within an event of that very
    // widget. The closing stretch is an item without a widget.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    if (calendar_.events().empty()) {
        auto* empty = new EmptyPaneView("calendar.badge.checkmark", QStringLiteral("No events"),
                                        QStringLiteral("Nothing scheduled for this day."));
        empty->setFixedHeight(120);
        listLayout_->addWidget(empty);
    }
    for (const CalendarEvent& event : calendar_.events()) listLayout_->addWidget(new EventRow(calendar_, event, false));

    const Calendar& cal = calendar_.calendar();
    // The service loads reminders up to the end of today, whichever day is selected, so they are
    // listed under today only.
    if (prefs_.calendarShowReminders() && cal.isSameDay(calendar_.selectedDate(), calendar_.now())) {
        auto* header = new QWidget;
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(6, 6, 6, 0);
        headerRow->addWidget(makeSectionTitle(QStringLiteral("Reminders")));
        headerRow->addStretch(1);
        auto* openApp = new BrimletIconButton("arrow.up.forward.app", 20, header);
        openApp->setTint(Qt::white);
        connect(openApp, &QAbstractButton::clicked, this, [this] { calendar_.openRemindersApp(); });
        headerRow->addWidget(openApp);
        listLayout_->addWidget(header);
        if (calendar_.reminders().empty())
            listLayout_->addWidget(
                plainLabel(QStringLiteral("All done for today."), 11, QFont::Normal, Theme::tertiary()));
        for (const ReminderItem& reminder : calendar_.reminders())
            listLayout_->addWidget(reminderRow(calendar_, reminder, formats_));
    }
    // Takes up the spare height so that a short list stays at the top; the next rebuild removes it
    // with the rows.
    listLayout_->addStretch(1);
}

}  // namespace brimlet
