#pragma once

#include <memory>

#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "support/TestSupport.h"

namespace brimlet::test {

// Preferences over a fresh settings file of their own.
struct PanelTestPrefs {
    TempDir dir;
    std::shared_ptr<JSONDefaultsStore> store = std::make_shared<JSONDefaultsStore>(dir / "prefs.json");
    Preferences prefs{store};
};

}  // namespace brimlet::test
