// The Linux backends of the platform layers, made on first use.
#include "platform/Platform.h"
#include "platform/linux/AtspiBrowserPageReader.h"
#include "platform/linux/DesktopSettingsPanelOpener.h"
#include "platform/linux/EWMHWindowActivator.h"
#include "platform/linux/FreedesktopNotificationCenter.h"
#include "platform/linux/FreedesktopPowerAssertions.h"
#include "platform/linux/FreedesktopWorkspace.h"
#include "platform/linux/ModuleBackends.h"
#include "platform/linux/MprisMediaPlayers.h"
#include "platform/linux/NoHapticPerformer.h"
#include "platform/linux/PosixChildProcessLauncher.h"
#include "platform/linux/UPowerPowerSources.h"
#include "platform/linux/X11HotKeyService.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/linux/XDGAutostartLoginItem.h"
#include "platform/linux/XTestSyntheticInput.h"

namespace brimlet::Platform {

namespace {

// Each pair of template arguments has its own static holder. get() and set() must therefore name
// the same Backend as well as the same Interface, or they would work on different holders.
template <class Interface, class Backend>
std::unique_ptr<Interface>& slot() {
    static std::unique_ptr<Interface> instance;
    return instance;
}

// Makes the default backend only when the holder is empty, so a service set before the first use
// keeps the default from being made at all. The reference is good only until that service is next
// set or reset; don't keep it across either.
template <class Interface, class Backend>
Interface& get() {
    auto& instance = slot<Interface, Backend>();
    if (!instance) instance = std::make_unique<Backend>();
    return *instance;
}

// Destroys the service held before. Null empties the holder, and the next get() then makes a new
// default.
template <class Interface, class Backend>
void set(std::unique_ptr<Interface> service) {
    slot<Interface, Backend>() = std::move(service);
}

}  // namespace

// Generates both accessors from one line, so getter and setter cannot disagree on the Backend that
// selects the holder.
#define BRIMLET_PLATFORM_ACCESSORS(Interface, Backend, getter, setter) \
    Interface& getter() {                                              \
        return get<Interface, Backend>();                              \
    }                                                                  \
    void setter(std::unique_ptr<Interface> service) {                  \
        set<Interface, Backend>(std::move(service));                   \
    }

// The Module backends are cheap to make here: their modules load at the first call that needs
// them, not when the accessor runs. A service added to this list needs a line in reset() as well.
BRIMLET_PLATFORM_ACCESSORS(HotKeyService, X11HotKeyService, hotKeys, setHotKeys)
BRIMLET_PLATFORM_ACCESSORS(NotificationCenter, FreedesktopNotificationCenter, notifications, setNotifications)
BRIMLET_PLATFORM_ACCESSORS(SyntheticInput, XTestSyntheticInput, syntheticInput, setSyntheticInput)
BRIMLET_PLATFORM_ACCESSORS(LoginItem, XDGAutostartLoginItem, loginItem, setLoginItem)
BRIMLET_PLATFORM_ACCESSORS(SettingsPanelOpener, DesktopSettingsPanelOpener, settingsPanels, setSettingsPanels)
BRIMLET_PLATFORM_ACCESSORS(HapticPerformer, NoHapticPerformer, haptics, setHaptics)
BRIMLET_PLATFORM_ACCESSORS(SystemSoundPlayer, ModuleSoundPlayer, sounds, setSounds)
BRIMLET_PLATFORM_ACCESSORS(ChildProcessLauncher, PosixChildProcessLauncher, processes, setProcesses)
BRIMLET_PLATFORM_ACCESSORS(PowerAssertions, FreedesktopPowerAssertions, powerAssertions, setPowerAssertions)
BRIMLET_PLATFORM_ACCESSORS(PowerSources, UPowerPowerSources, powerSources, setPowerSources)
BRIMLET_PLATFORM_ACCESSORS(MediaPlayers, MprisMediaPlayers, mediaPlayers, setMediaPlayers)
BRIMLET_PLATFORM_ACCESSORS(CameraSource, ModuleCameraSource, camera, setCamera)
BRIMLET_PLATFORM_ACCESSORS(WindowActivator, EWMHWindowActivator, windowActivator, setWindowActivator)
BRIMLET_PLATFORM_ACCESSORS(Pasteboard, X11Pasteboard, pasteboard, setPasteboard)
BRIMLET_PLATFORM_ACCESSORS(Workspace, FreedesktopWorkspace, workspace, setWorkspace)
BRIMLET_PLATFORM_ACCESSORS(Archiver, ModuleArchiver, archiver, setArchiver)
BRIMLET_PLATFORM_ACCESSORS(HttpFetcher, ModuleHttpFetcher, httpFetcher, setHttpFetcher)
BRIMLET_PLATFORM_ACCESSORS(BrowserPageReader, AtspiBrowserPageReader, browserPages, setBrowserPages)

#undef BRIMLET_PLATFORM_ACCESSORS

void reset() {
    // Ends the services in the order listed and makes none. Each getter builds its default again
    // when next called, even if another service had been set before. A service left out here would
    // survive the reset, along with its state.
    setHotKeys(nullptr);
    setNotifications(nullptr);
    setSyntheticInput(nullptr);
    setLoginItem(nullptr);
    setSettingsPanels(nullptr);
    setHaptics(nullptr);
    setSounds(nullptr);
    setProcesses(nullptr);
    setPowerAssertions(nullptr);
    setPowerSources(nullptr);
    setMediaPlayers(nullptr);
    setCamera(nullptr);
    setWindowActivator(nullptr);
    setPasteboard(nullptr);
    setWorkspace(nullptr);
    setArchiver(nullptr);
    setHttpFetcher(nullptr);
    setBrowserPages(nullptr);
}

}  // namespace brimlet::Platform
