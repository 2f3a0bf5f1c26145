#pragma once

#include <QWidget>
#include <functional>

#include "core/storage/Signal.h"

class QLabel;
class QScrollArea;

namespace brimlet {

class Preferences;
class SettingsSelection;

// The first page a new user sees: what the brimlet does, and where to go next.
class WelcomeSettings : public QWidget {
    Q_OBJECT
public:
    WelcomeSettings(Preferences& prefs, SettingsSelection& selection, std::function<void()> openBrimlet,
                    QWidget* parent = nullptr);

    // The shortcut tip's title and text, from the current settings.
    static QString shortcutTitle(const Preferences& prefs);
    static QString shortcutText(const Preferences& prefs);

private:
    void refresh();
    Preferences& prefs_;
    QLabel* shortcutTitle_ = nullptr;
    QLabel* shortcutText_ = nullptr;
    QWidget* noTray_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    Subscription willChange_;
};

}  // namespace brimlet
