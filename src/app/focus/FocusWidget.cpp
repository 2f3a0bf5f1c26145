/*
 * A compact focus card that swaps between a start button and a pause/stop pair. Clicks go to the
 * controller, and its signals lead back to `refresh`, which derives the visible controls from the
 * engine's state. The widget keeps no session state of its own, so it also follows sessions
 * started elsewhere.
 */
#include "app/focus/FocusWidget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/focus/FocusController.h"
#include "app/focus/FocusRing.h"
#include "app/kit/BrimletIconButton.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "core/settings/Preferences.h"

namespace brimlet {

FocusWidget::FocusWidget(FocusController& focus, Preferences& prefs, QWidget* parent)
    : QWidget(parent), focus_(focus), prefs_(prefs) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    ring_ = new FocusRing(focus_, 78, 6, this);
    start_ = new PillButton(QString(), this);
    start_->setTint(PanelStyle::systemOrange());
    start_->setProminent(true);
    // The minutes are read at the click, so a changed setting applies to the next session.
    connect(start_, &QAbstractButton::clicked, this,
            [this] { focus_.start(static_cast<double>(prefs_.focusDefaultMinutes()), std::nullopt); });
    // Both session buttons share one container, so a single visibility call swaps them for the
    // start button.
    sessionButtons_ = new QWidget(this);
    auto* row = new QHBoxLayout(sessionButtons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    pause_ = new BrimletIconButton("pause.fill", 26, sessionButtons_);
    stop_ = new BrimletIconButton("stop.fill", 26, sessionButtons_);
    connect(pause_, &QAbstractButton::clicked, this, [this] { focus_.togglePause(); });
    connect(stop_, &QAbstractButton::clicked, this, [this] { focus_.finish(); });
    row->addWidget(pause_);
    row->addWidget(stop_);
    // Equal stretches above and below keep the group vertically centred.
    column->addStretch(1);
    column->addWidget(ring_, 0, Qt::AlignHCenter);
    column->addWidget(start_, 0, Qt::AlignHCenter);
    column->addWidget(sessionButtons_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(&focus_, &FocusController::engineChanged, this, [this](bool) { refresh(); });
    connect(&focus_, &FocusController::nowChanged, this, [this] { refresh(); });
    // Setting signals fire before the value is stored: read it on a later turn.
    subscription_ = prefs_.focusDefaultMinutesChanged().subscribe(
        [this](const int64_t&) { QTimer::singleShot(0, this, [this] { refresh(); }); });
    refresh();
}

void FocusWidget::refresh() {
    bool active = focus_.engine().isActive();
    start_->setText(QStringLiteral("Focus ") + QString::number(prefs_.focusDefaultMinutes()) + QStringLiteral("m"));
    // The label's width varies with the minutes, as from "5m" to "25m", so the layout is told to
    // ask for the size again.
    start_->updateGeometry();
    // Opposite conditions: exactly one of the start button and the session pair is set visible.
    start_->setVisible(!active);
    sessionButtons_->setVisible(active);
    pause_->setSymbol(focus_.engine().phase == FocusTimerEngine::Phase::paused ? "play.fill" : "pause.fill");
}

void FocusWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PanelStyle::drawCard(p, QRectF(rect()));
}

}  // namespace brimlet
