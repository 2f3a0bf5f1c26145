#pragma once

#include <QWidget>

#include "core/storage/Signal.h"

namespace brimlet {

class BrimletIconButton;
class FocusController;
class FocusRing;
class PillButton;
class Preferences;

// The focus widget of the home tab: the ring, then a start button while idle
// or pause/resume and stop while a session runs.
class FocusWidget : public QWidget {
    Q_OBJECT
public:
    FocusWidget(FocusController& focus, Preferences& prefs, QWidget* parent = nullptr);

    FocusRing* ring() const { return ring_; }
    PillButton* startButton() const { return start_; }
    BrimletIconButton* pauseButton() const { return pause_; }
    BrimletIconButton* stopButton() const { return stop_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    FocusController& focus_;
    Preferences& prefs_;
    FocusRing* ring_;
    PillButton* start_;
    QWidget* sessionButtons_;
    BrimletIconButton* pause_;
    BrimletIconButton* stop_;
    Subscription subscription_;
};

}  // namespace brimlet
