/*
 * Draws a rounded one-line entry holding a plus symbol, a text field and preview chips, and keeps
 * the chips in step with the text. Each text change, typed or made through setText(), runs
 * updatePreview(), which stores the parse in preview_ and then either swaps the chips in place or
 * starts their coming or going. transition_ holds the latest of these animations, and
 * finishAnimations() has to end it before the next begins. Return calls onSubmit and leaves the
 * text to its owner.
 */
#include "app/tasks/TaskInputField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "app/kit/PanelStyle.h"
#include "app/kit/ScaleFadeTransition.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/tasks/TaskChips.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskTitleField.h"
#include "app/tasks/TaskViewKit.h"
#include "core/tasks/TaskDateParser.h"

namespace brimlet {

TaskInputField::TaskInputField(TaskStore& store, Preferences& prefs, QWidget* parent)
    : QWidget(parent), store_(store), prefs_(prefs) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);

    plus_ = new QLabel(Symbols::text("plus.circle.fill"), this);
    plus_->setFont(Symbols::font(17));
    TaskViewKit::setTextColor(*plus_, PanelStyle::accent(prefs_));
    row->addWidget(plus_);

    field_ = new TaskTitleField(this);
    field_->setFont(PanelStyle::font(12.5));
    field_->onEscape = [this] { field_->clearFocus(); };
    connect(field_, &QLineEdit::textChanged, this, [this] { updatePreview(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (onSubmit) onSubmit();
    });
    row->addWidget(field_, 1);

    chips_ = new TaskChips(this);
    // updatePreview() takes the hidden flag as the record of whether chips are up, so they have to
    // start out hidden.
    chips_->hide();
    row->addWidget(chips_);
    setMode(TaskPaneMode::today);
}

QString TaskInputField::text() const {
    return field_->text();
}

void TaskInputField::setText(const QString& text) {
    field_->setText(text);
}

void TaskInputField::setMode(TaskPaneMode mode) {
    field_->setPlaceholderText(
        mode == TaskPaneMode::today
            ? QStringLiteral("Add to Today \u2014 try \u201Ccall Mira at 5pm\u201D")
            : QStringLiteral("Add to the Inbox \u2014 try \u201Cpay rent every month by fri\u201D"));
}

void TaskInputField::updatePreview() {
    QString typed = field_->text();
    // Blank means spaces and tabs only.
    bool blank = true;
    for (QChar c : typed)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) blank = false;
    std::vector<TaskChipLook> chips;
    if (blank) {
        preview_.reset();
    } else {
        Date now = store_.clock();
        Calendar calendar = store_.calendar();
        preview_ = TaskDateParser::parse(typed.toStdString(), now, calendar);
        // Text without dates keeps its parse in preview_ but yields no chips.
        if (preview_->hasDates()) chips = TaskChips::forPreview(*preview_, PanelStyle::accent(prefs_), now, calendar);
    }
    // isHidden() tells what was asked of the chips themselves; isVisible() would also be false
    // while a widget around them is hidden.
    bool shown = !chips_->isHidden();
    // True when nothing has to come or go: no chips and none up, or some chips and some up.
    if (chips.empty() == !shown) {
        // Same presence, maybe other chips: a picture of the old ones must not linger.
        if (shown && chips != chips_->chips()) finishAnimations();
        chips_->setChips(std::move(chips));
        return;
    }
    finishAnimations();
    // Scaled about the trailing edge, beside the typed text.
    Qt::Alignment trailing = (layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
    constexpr double from = 0.9;
    if (chips.empty()) {
        // Made while the chips still have their content and place, which the next two lines take
        // away.
        transition_ = ScaleFadeTransition::leave(chips_, this, from, Theme::quickSpring, trailing);
        chips_->setChips({});
        chips_->hide();
        return;
    }
    chips_->setChips(std::move(chips));
    chips_->show();
    // show() alone only posts the layout work; done now, the chips have their final geometry
    // before the transition starts.
    layout()->activate();
    transition_ = ScaleFadeTransition::enter(chips_, this, from, Theme::quickSpring, trailing);
}

ScaleFadeTransition* TaskInputField::chipsTransition() const {
    return transition_ && transition_->isRunning() ? transition_.data() : nullptr;
}

void TaskInputField::finishAnimations() {
    if (transition_) transition_->finish();
    transition_ = nullptr;
}

void TaskInputField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::cardFill());
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

}  // namespace brimlet
