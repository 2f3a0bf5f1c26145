#include "app/shell/SettingsFileSync.h"

#include <QString>

#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"

namespace brimlet {

SettingsFileSync::SettingsFileSync(Preferences& prefs, JSONDefaultsStore& store, QObject* parent)
    : QObject(parent), prefs_(prefs), store_(store) {
    // Written once the changes pause; a drag that goes on for long still
    // reaches the disk every few seconds.
    writeTimer_.setSingleShot(true);
    writeTimer_.setInterval(writeDelayMilliseconds);
    connect(&writeTimer_, &QTimer::timeout, this, &SettingsFileSync::flush);
    store_.setWriteScheduler([this] {
        if (!writeTimer_.isActive()) burst_.start();
        if (!writeTimer_.isActive() || burst_.elapsed() < longestWaitMilliseconds) writeTimer_.start();
    });

    // Editors save in place or by renaming a new file over the old one: the
    // folder shows the second, the file the first. The read waits a moment
    // for the writer to finish.
    readTimer_.setSingleShot(true);
    readTimer_.setInterval(150);
    connect(&readTimer_, &QTimer::timeout, this, &SettingsFileSync::fileMayHaveChanged);
    auto folder = QString::fromStdString(store_.file().parent_path().string());
    watcher_.addPath(folder);
    watchFile();
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { readTimer_.start(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { readTimer_.start(); });
}

SettingsFileSync::~SettingsFileSync() {
    store_.setWriteScheduler({});
    flush();
}

void SettingsFileSync::flush() {
    writeTimer_.stop();
    store_.flush();
}

void SettingsFileSync::watchFile() {
    auto file = QString::fromStdString(store_.file().string());
    if (!watcher_.files().contains(file)) watcher_.addPath(file);
    // The folder is made by the first write; watch it once it is there.
    auto folder = QString::fromStdString(store_.file().parent_path().string());
    if (!watcher_.directories().contains(folder)) watcher_.addPath(folder);
}

void SettingsFileSync::fileMayHaveChanged() {
    watchFile();
    auto keys = store_.reload();
    if (keys.empty()) return;  // our own write, or nothing that matters
    prefs_.reloadFromStore();
    if (onKeysChanged) onKeysChanged(keys);
}

}  // namespace brimlet
