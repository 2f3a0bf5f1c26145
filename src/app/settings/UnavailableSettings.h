#pragma once

#include <QWidget>

#include "core/settings/SettingsPane.h"

namespace brimlet {

// What a pane shows while the service it sets up is not part of this build.
class UnavailableSettings : public QWidget {
    Q_OBJECT
public:
    explicit UnavailableSettings(SettingsPane pane, QWidget* parent = nullptr);
};

}  // namespace brimlet
