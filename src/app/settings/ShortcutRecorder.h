#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "app/kit/PrefBinding.h"
#include "core/settings/SettingTypes.h"

class QLabel;
class QPushButton;

namespace brimlet {

class HotKeyCenter;

// A button that records one global hot key into a setting. While it records,
// the global hot keys are suspended and every key press aimed at its window
// goes to it (keys typed elsewhere, in a panel, pass untouched): a key with
// Ctrl, Alt or Super is stored, Backspace or Delete removes the shortcut,
// Esc cancels and anything else beeps, as does a combination another
// shortcut already holds. It stops when pressed again, when it
// leaves the screen (another pane, the window hidden or closed) and when it
// is destroyed.
class ShortcutRecorder : public QWidget {
    Q_OBJECT
public:
    ShortcutRecorder(PrefBinding<std::optional<KeyCombo>> binding, HotKeyCenter* hotKeys, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    bool isRecording() const { return recording_; }
    void start();
    void stop();
    // The key handling while recording; keyCode nothing is a key the table lacks.
    void handle(std::optional<uint32_t> keyCode, uint32_t carbonModifiers, const std::string& label);
    // Redraws from the setting.
    void refresh();

    QPushButton* mainButton() const { return main_; }
    QPushButton* removeButton() const { return remove_; }
    // The note beside the buttons: a combination another shortcut holds.
    QLabel* conflictLabel() const { return conflict_; }
    // The name of another shortcut that holds `combo`, if one does: such a
    // combination is refused while recording (with a beep), and one already
    // stored is marked, since only one of the two can work.
    std::function<std::optional<QString>(const KeyCombo& combo)> heldElsewhere;
    // For tests: the beep of a refused key.
    std::function<void()> beep;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    PrefBinding<std::optional<KeyCombo>> binding_;
    HotKeyCenter* hotKeys_;
    QPushButton* main_;
    QPushButton* remove_;
    QLabel* conflict_;
    std::optional<QString> refused_;  // the holder of the last combination refused while recording
    bool recording_ = false;
};

}  // namespace brimlet
