/*
 * Swaps the platform services for fakes while one object lives, and keeps a typed pointer to each
 * so that a test can steer and inspect it. The constructor installs the fakes first and the log
 * sink last; the destructor takes the sink away first and then resets every service it replaced.
 */
#include "support/PlatformFakes.h"

#include <memory>

#include "platform/Platform.h"
#include "platform/SystemLog.h"

namespace brimlet::test {

namespace {

// The setter receives ownership through the unique_ptr, so the raw pointer returned here must not
// be deleted and is only good while the fake stays installed.
template <class Fake, class Setter>
Fake* install(Setter setter) {
    auto fake = std::make_unique<Fake>();
    Fake* raw = fake.get();
    setter(std::move(fake));
    return raw;
}

}  // namespace

PlatformFakes::PlatformFakes()
    : hotKeys(install<FakeHotKeyService>(&Platform::setHotKeys)),
      notifications(install<FakeNotificationCenter>(&Platform::setNotifications)),
      input(install<FakeSyntheticInput>(&Platform::setSyntheticInput)),
      loginItem(install<FakeLoginItem>(&Platform::setLoginItem)),
      settingsPanels(install<FakeSettingsPanelOpener>(&Platform::setSettingsPanels)),
      haptics(install<FakeHapticPerformer>(&Platform::setHaptics)),
      sounds(install<FakeSystemSoundPlayer>(&Platform::setSounds)),
      power(install<FakePowerAssertions>(&Platform::setPowerAssertions)),
      powerSources(install<FakePowerSources>(&Platform::setPowerSources)),
      mediaPlayers(install<FakeMediaPlayers>(&Platform::setMediaPlayers)),
      camera(install<FakeCameraSource>(&Platform::setCamera)),
      windows(install<FakeWindowActivator>(&Platform::setWindowActivator)),
      pasteboard(install<FakePasteboard>(&Platform::setPasteboard)),
      workspace(install<FakeWorkspace>(&Platform::setWorkspace)),
      browserPages(install<FakeBrowserPageReader>(&Platform::setBrowserPages)) {
    // The sink captures this object, so the object must stay where it was built. Lines are copied,
    // since a string_view does not own its text.
    SystemLog::setSink([this](std::string_view line) { logLines.emplace_back(line); });
}

PlatformFakes::~PlatformFakes() {
    // Removed before logLines is destroyed, so a line logged while the services are being reset
    // cannot reach a dead vector.
    SystemLog::setSink({});
    Platform::setHotKeys(nullptr);
    Platform::setNotifications(nullptr);
    Platform::setSyntheticInput(nullptr);
    Platform::setLoginItem(nullptr);
    Platform::setSettingsPanels(nullptr);
    Platform::setHaptics(nullptr);
    Platform::setSounds(nullptr);
    Platform::setPowerAssertions(nullptr);
    Platform::setPowerSources(nullptr);
    Platform::setMediaPlayers(nullptr);
    Platform::setCamera(nullptr);
    Platform::setWindowActivator(nullptr);
    Platform::setPasteboard(nullptr);
    Platform::setWorkspace(nullptr);
    Platform::setBrowserPages(nullptr);
}

}  // namespace brimlet::test
