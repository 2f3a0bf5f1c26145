#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "core/panel/ClosedPresentation.h"
#include "core/panel/LiveActivityRules.h"
#include "core/panel/Peek.h"
#include "core/storage/Signal.h"

namespace brimlet {

class Preferences;

// What the live glyphs draw besides the presentation: the artwork and its
// colour from now playing, the focus timer's text and progress.
struct LiveVisuals {
    QImage artwork;
    std::optional<QColor> artworkColor;
    QString focusClockText;
    double focusProgress = 0;  // 0 to 1
};

// Decides what the closed shapes show: the current peek, else the live
// activities the services publish here. One instance for the whole run.
class LiveActivityCenter : public QObject {
    Q_OBJECT
public:
    explicit LiveActivityCenter(Preferences& prefs, QObject* parent = nullptr);

    // What a closed shape shows now; changes nothing.
    ClosedPresentation presentation() const;

    // Raises a peek for `duration` seconds, replacing the one on show. Dropped
    // while any panel is open: it is never shown later.
    // `onAction` is what the peek's button does (its `action`).
    void show(const Peek& peek, double duration, std::function<void()> onAction = {});
    // Removes the peek at once.
    void dismissPeek();
    // The button of the peek on show was pressed: the peek goes, then its
    // action runs. False when no peek with a button is on show.
    bool triggerPeekAction();
    const std::optional<Peek>& peek() const { return peek_; }

    bool isAnyBrimletOpen() const { return isAnyBrimletOpen_; }
    void setAnyBrimletOpen(bool open) { isAnyBrimletOpen_ = open; }

    // The services' state: approvals, focus, working agents, now playing.
    const LiveActivityState& state() const { return state_; }
    void setState(const LiveActivityState& state);
    Preferences& prefs() const { return prefs_; }
    const LiveVisuals& visuals() const { return visuals_; }
    void setVisuals(const LiveVisuals& visuals);

Q_SIGNALS:
    // The peek or the live state changed: the closed shapes redraw and resize.
    void changed();

private:
    Preferences& prefs_;
    std::optional<Peek> peek_;
    std::function<void()> peekAction_;
    LiveActivityState state_;
    LiveVisuals visuals_;
    bool isAnyBrimletOpen_ = false;
    QTimer hideTimer_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace brimlet
