#pragma once

#include <memory>

#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"

namespace brimlet::test {

// Preferences over an in-memory settings domain of their own.
struct PanelTestPrefs {
    std::shared_ptr<MemoryDefaultsStore> store = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{store};
};

}  // namespace brimlet::test
