#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <string>

class QMenu;

namespace brimlet {

class FocusSoundPlayer;
class KeepAwakeController;
class Preferences;

// The two small menu buttons under the focus ring: the background sound
// (sound, volume, whether it plays during sessions) and keep-awake.
class FocusToolsBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double volumes[] = {0.25, 0.5, 0.75, 1.0};

    FocusToolsBar(FocusSoundPlayer& sounds, KeepAwakeController& keepAwake, Preferences& prefs,
                  QWidget* parent = nullptr);

    QAbstractButton* soundButton() const { return soundButton_; }
    // Rebuilt each time it opens, from the player and the settings.
    QMenu* soundMenu() const { return soundMenu_; }
    void rebuildSoundMenu();
    QAbstractButton* keepAwakeButton() const { return keepAwakeButton_; }
    QMenu* keepAwakeMenu() const { return keepAwakeMenu_; }
    void rebuildKeepAwakeMenu();

    // The menu button's label: a symbol on a capsule, orange while active.
    class ToolIcon : public QAbstractButton {
    public:
        explicit ToolIcon(QWidget* parent = nullptr);
        void setIcon(std::string symbol, bool active);
        const std::string& symbol() const { return symbol_; }
        bool isActive() const { return active_; }
        QSize sizeHint() const override { return {26, 22}; }

    protected:
        void paintEvent(QPaintEvent*) override;

    private:
        std::string symbol_;
        bool active_ = false;
    };

private:
    void refreshSoundButton();
    void refreshKeepAwakeButton();
    void chooseSound(int index);
    void chooseVolume(double volume);

    FocusSoundPlayer& sounds_;
    KeepAwakeController& keepAwake_;
    Preferences& prefs_;
    ToolIcon* soundButton_;
    QMenu* soundMenu_;
    ToolIcon* keepAwakeButton_;
    QMenu* keepAwakeMenu_;
};

}  // namespace brimlet
