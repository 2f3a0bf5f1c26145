#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace brimlet {

class JSONDefaultsStore;
class Preferences;

// Keeps the settings file and the application's settings in step: a burst of
// changes is written once, when the changes pause, and a change another
// process (or a hand edit) makes to the file is read back into the settings,
// so it stays.
class SettingsFileSync : public QObject {
    Q_OBJECT
public:
    SettingsFileSync(Preferences& prefs, JSONDefaultsStore& store, QObject* parent = nullptr);
    // Writes what is pending.
    ~SettingsFileSync() override;

    // Writes what is pending now (at quit).
    void flush();
    // How long the changes must pause before they are written, and the
    // longest a change waits.
    static constexpr int writeDelayMilliseconds = 500;
    static constexpr int longestWaitMilliseconds = 5000;

    // The keys a change to the file from outside changed, after the settings
    // took them in: also those that are no setting of Preferences.
    std::function<void(const std::vector<std::string>& keys)> onKeysChanged;

private:
    void fileMayHaveChanged();
    void watchFile();

    Preferences& prefs_;
    JSONDefaultsStore& store_;
    QTimer writeTimer_;
    QElapsedTimer burst_;
    QTimer readTimer_;
    QFileSystemWatcher watcher_;
};

}  // namespace brimlet
