#pragma once

#include <QObject>
#include <optional>

#include "core/settings/SettingsPane.h"

namespace brimlet {

// The pane the settings window shows; it starts at General and survives the
// window being closed.
class SettingsSelection : public QObject {
    Q_OBJECT
public:
    explicit SettingsSelection(QObject* parent = nullptr) : QObject(parent) {}

    std::optional<SettingsPane> pane() const { return pane_; }
    void setPane(std::optional<SettingsPane> pane) {
        if (pane == pane_) return;
        pane_ = pane;
        Q_EMIT paneChanged();
    }

Q_SIGNALS:
    void paneChanged();

private:
    std::optional<SettingsPane> pane_ = SettingsPane::general;
};

}  // namespace brimlet
