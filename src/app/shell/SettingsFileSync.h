#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace brimlet {

class JSONDefaultsStore;
class Preferences;

// Keeps the settings file and the application's settings in step: a burst of
// changes is written once, a moment after the first, and a change another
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
    // How long a change waits for the others of its burst.
    static constexpr int writeDelayMilliseconds = 500;

private:
    void fileMayHaveChanged();
    void watchFile();

    Preferences& prefs_;
    JSONDefaultsStore& store_;
    QTimer writeTimer_;
    QTimer readTimer_;
    QFileSystemWatcher watcher_;
};

}  // namespace brimlet
