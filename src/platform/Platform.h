#pragma once

#include <memory>

#include "platform/Archiver.h"
#include "platform/BrowserPageReader.h"
#include "platform/CameraSource.h"
#include "platform/ChildProcessLauncher.h"
#include "platform/HapticPerformer.h"
#include "platform/HotKeyService.h"
#include "platform/HttpFetcher.h"
#include "platform/LoginItem.h"
#include "platform/MediaPlayers.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/PowerAssertions.h"
#include "platform/PowerSources.h"
#include "platform/SettingsPanelOpener.h"
#include "platform/SyntheticInput.h"
#include "platform/SystemSoundPlayer.h"
#include "platform/WindowActivator.h"
#include "platform/Workspace.h"

namespace brimlet {

// The process's one backend of each facility: the Linux backend, made on
// first use (after the QApplication exists), unless a test installed a double.
namespace Platform {

HotKeyService& hotKeys();
NotificationCenter& notifications();
SyntheticInput& syntheticInput();
LoginItem& loginItem();
SettingsPanelOpener& settingsPanels();
HapticPerformer& haptics();
SystemSoundPlayer& sounds();
ChildProcessLauncher& processes();
// Keep-awake holds.
PowerAssertions& powerAssertions();
// The battery and the power adapter.
PowerSources& powerSources();
// The desktop's media players.
MediaPlayers& mediaPlayers();
// The mirror's camera.
CameraSource& camera();
// Raising the terminal of a coding agent.
WindowActivator& windowActivator();
// The clipboard and the tray.
Pasteboard& pasteboard();
Workspace& workspace();
Archiver& archiver();
HttpFetcher& httpFetcher();
// The page the browser in front shows, for bookmarks.
BrowserPageReader& browserPages();

void setHotKeys(std::unique_ptr<HotKeyService> service);
void setNotifications(std::unique_ptr<NotificationCenter> service);
void setSyntheticInput(std::unique_ptr<SyntheticInput> service);
void setLoginItem(std::unique_ptr<LoginItem> service);
void setSettingsPanels(std::unique_ptr<SettingsPanelOpener> service);
void setHaptics(std::unique_ptr<HapticPerformer> service);
void setSounds(std::unique_ptr<SystemSoundPlayer> service);
void setProcesses(std::unique_ptr<ChildProcessLauncher> service);
void setPowerAssertions(std::unique_ptr<PowerAssertions> service);
void setPowerSources(std::unique_ptr<PowerSources> service);
void setMediaPlayers(std::unique_ptr<MediaPlayers> service);
void setCamera(std::unique_ptr<CameraSource> service);
void setWindowActivator(std::unique_ptr<WindowActivator> service);
void setPasteboard(std::unique_ptr<Pasteboard> service);
void setWorkspace(std::unique_ptr<Workspace> service);
void setArchiver(std::unique_ptr<Archiver> service);
void setHttpFetcher(std::unique_ptr<HttpFetcher> service);
void setBrowserPages(std::unique_ptr<BrowserPageReader> service);

// Destroys every backend made so far; the application calls it before its
// QApplication goes, since the backends use its X connection and objects.
void reset();

}  // namespace Platform

}  // namespace brimlet
