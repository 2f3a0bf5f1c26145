/*
 * Gives a test one object through which it reaches the fakes behind the process-wide platform
 * setters. Because those setters are global, two such objects must not overlap: the first one
 * destroyed would reset the services for both. Code that looks up a service should run after
 * construction to get the fake.
 */
#pragma once

#include "fakes/FakeBrowserPageReader.h"
#include "fakes/FakeCameraSource.h"
#include "fakes/FakeChildProcessLauncher.h"
#include "fakes/FakeHapticPerformer.h"
#include "fakes/FakeHotKeyService.h"
#include "fakes/FakeLoginItem.h"
#include "fakes/FakeMediaPlayers.h"
#include "fakes/FakeNotificationCenter.h"
#include "fakes/FakePasteboard.h"
#include "fakes/FakePowerAssertions.h"
#include "fakes/FakePowerSources.h"
#include "fakes/FakeSettingsPanelOpener.h"
#include "fakes/FakeSyntheticInput.h"
#include "fakes/FakeSystemSoundPlayer.h"
#include "fakes/FakeWindowActivator.h"
#include "fakes/FakeWorkspace.h"

namespace brimlet::test {

// Installs a double of every platform layer for the scope, and the Linux
// backends again afterwards. Also captures the system log.
class PlatformFakes {
public:
    PlatformFakes();
    ~PlatformFakes();

    // These pointers do not own their fakes. A test that installs another service through Platform
    // must stop using the matching pointer.
    FakeHotKeyService* hotKeys;
    FakeNotificationCenter* notifications;
    FakeSyntheticInput* input;
    FakeLoginItem* loginItem;
    FakeSettingsPanelOpener* settingsPanels;
    FakeHapticPerformer* haptics;
    FakeSystemSoundPlayer* sounds;
    FakePowerAssertions* power;
    FakePowerSources* powerSources;
    FakeMediaPlayers* mediaPlayers;
    FakeCameraSource* camera;
    FakeWindowActivator* windows;
    FakePasteboard* pasteboard;
    FakeWorkspace* workspace;
    FakeBrowserPageReader* browserPages;
    std::vector<std::string> logLines;
};

}  // namespace brimlet::test
