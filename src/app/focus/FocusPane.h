/*
 * Declares the widget of the Focus tab, which holds the choices for the next session and reads
 * everything about a running one from the controller. Setters and button clicks update those
 * choices, startTimer() passes them on, and the private refresh methods bring the widgets in line
 * with the state. The accessors hand out child widgets that stay owned by the pane through Qt's
 * parent links.
 */
#pragma once

#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedLayout;

namespace brimlet {

class BrimletIconButton;
class FocusController;
class FocusRing;
class FocusSoundPlayer;
class FocusToolsBar;
class InsightsCard;
class KeepAwakeController;
class PillButton;
class Preferences;

// The Focus tab: a card with the ring, the tools bar and either the set-up
// controls or the running session's controls, and the insights card.
// Everything it changes goes through the focus controller's operations.
class FocusPane : public QWidget {
    Q_OBJECT
public:
    // The number of presets must equal the size of presetButtons_, as both are walked with one
    // index.
    static constexpr std::array<int, 4> presets = {15, 25, 45, 60};
    // Limits in minutes for the set-up controls, tighter than the day the controller accepts.
    static constexpr int minimumMinutes = 1, maximumMinutes = 240, minuteStep = 5;

    FocusPane(FocusController& focus, FocusSoundPlayer& sounds, KeepAwakeController& keepAwake, Preferences& prefs,
              QWidget* parent = nullptr);

    int minutes() const { return minutes_; }
    void setMinutes(int minutes);
    // The choice for the next session, not the mode of the one running.
    bool isStopwatch() const { return stopwatch_; }
    void setStopwatch(bool on);
    // Starts a session from the set-up controls, then empties the label.
    void startTimer();

    QLineEdit* labelField() const { return labelField_; }
    // The index is not checked and must be below 4.
    PillButton* presetButton(size_t index) const { return presetButtons_[index]; }
    QWidget* stepper() const { return stepper_; }
    QCheckBox* stopwatchBox() const { return stopwatchBox_; }
    PillButton* startButton() const { return startButton_; }
    PillButton* pauseButton() const { return pauseButton_; }
    PillButton* addFiveButton() const { return addFiveButton_; }
    BrimletIconButton* stopButton() const { return stopButton_; }
    QString titleText() const;
    QString statusText() const;
    QLabel* soundProblemLabel() const { return soundProblem_; }
    // Reads the page on display, so it follows the last refresh().
    bool showsSetupControls() const;
    FocusRing* ring() const { return ring_; }
    FocusToolsBar* toolsBar() const { return toolsBar_; }
    InsightsCard* insights() const { return insights_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The two builders also fill in the widget fields below, which the refresh methods rely on.
    QWidget* makeSetupControls();
    QWidget* makeActiveControls();
    void refresh();
    void refreshSetup();
    void refreshSoundProblem();

    FocusController& focus_;
    FocusSoundPlayer& sounds_;
    Preferences& prefs_;
    // Holds until the first show event replaces it with the preferred length.
    int minutes_ = 25;
    bool stopwatch_ = false;

    FocusRing* ring_ = nullptr;
    FocusToolsBar* toolsBar_ = nullptr;
    InsightsCard* insights_ = nullptr;
    QStackedLayout* controls_ = nullptr;
    QWidget* setup_ = nullptr;
    QWidget* active_ = nullptr;
    QLineEdit* labelField_ = nullptr;
    std::array<PillButton*, 4> presetButtons_{};
    QWidget* stepper_ = nullptr;
    QLabel* stepperLabel_ = nullptr;
    QCheckBox* stopwatchBox_ = nullptr;
    PillButton* startButton_ = nullptr;
    // A title widget whose class is private to the source file, hence the general type.
    QWidget* title_ = nullptr;
    QLabel* status_ = nullptr;
    PillButton* pauseButton_ = nullptr;
    PillButton* addFiveButton_ = nullptr;
    BrimletIconButton* stopButton_ = nullptr;
    QLabel* soundProblem_ = nullptr;
};

}  // namespace brimlet
