#pragma once

#include <QStringList>
#include <functional>

#include "app/kit/SettingsForm.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace brimlet {

class ClipboardMonitor;

// The clipboard history: on or off, its size and persistence, pasting on
// choice, clearing, and the privacy filters.
class ClipboardSettings : public SettingsForm {
    Q_OBJECT
public:
    ClipboardSettings(Preferences& prefs, ClipboardMonitor* clipboard, QWidget* parent = nullptr);

    // Adds the typed application id (spaces and tabs trimmed), unless blank
    // or already listed; the field empties only when it was added.
    void addExclusion();
    // Adds the ids of applications chosen in a file dialog.
    void chooseApp();
    // The dialog's answer: desktop files chosen; tests answer it.
    static std::function<QStringList()>& chooseDesktopFiles();

    QLineEdit* exclusionField() const { return field_; }
    QPushButton* addButton() const { return add_; }

private:
    void rebuildExclusions();
    ClipboardMonitor* clipboard_;
    QLineEdit* field_ = nullptr;
    QPushButton* add_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    std::vector<std::string> shownExclusions_;
};

}  // namespace brimlet
