#pragma once

#include <QIcon>
#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/items/LauncherItem.h"
#include "core/storage/BrimletDataStore.h"

namespace brimlet {

class ChildProcessLauncher;
class SystemSoundPlayer;
class Workspace;

// The Shortcuts tab's pinned items, in the user's order (launcher.json, or
// the default items until the first change). Applications are desktop
// entries, started from their Exec line with an argument list; folders and
// links open through the desktop's handlers. Every change is saved at once.
class LauncherStore : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        ChildProcessLauncher& processes;
        Workspace& workspace;
        SystemSoundPlayer& sounds;
    };
    // The modal pickers and the link prompt; the desktop's dialogs unless replaced.
    struct Prompts {
        std::function<std::vector<std::string>()> chooseApps;
        std::function<std::vector<std::string>()> chooseFolders;
        std::function<std::optional<std::string>()> askForLink;
    };

    LauncherStore(BrimletDataStore& store, Collaborators platform, QObject* parent = nullptr);

    const std::vector<LauncherItem>& items() const { return items_; }
    // The names of the system's shortcuts: this desktop has no such tool, so
    // the list stays empty.
    const std::vector<std::string>& availableShortcuts() const { return availableShortcuts_; }

    // The installed defaults (files, notes, calculator, settings, Downloads).
    static std::vector<LauncherItem> defaultItems();

    void add(LauncherItem item);
    void remove(const LauncherItem& item);
    void move(const std::vector<size_t>& offsets, size_t toOffset);
    void rename(const LauncherItem& item, const std::string& name);
    void resetToDefaults();
    // Pins the desktop entries and folders among the paths.
    void addDropped(const std::vector<std::string>& paths);
    void chooseApp();
    void chooseFolder();
    void promptForLink();
    void refreshShortcuts();

    // Starts or opens the item; a failure beeps. Whether it started.
    bool run(const LauncherItem& item);
    // Shows an application's entry or a folder in the file manager.
    void reveal(const LauncherItem& item);
    // The item's icon, or a null icon when the tile draws its badge.
    QIcon icon(const LauncherItem& item);

    Prompts prompts;

Q_SIGNALS:
    void itemsChanged();
    void shortcutsChanged();

private:
    void changed();
    bool launchEntry(const std::string& path);
    bool openLink(const std::string& target);

    BrimletDataStore& store_;
    Collaborators platform_;
    std::vector<LauncherItem> items_;
    std::vector<std::string> availableShortcuts_;
    // Icons by item kind and target: looking one up reads files.
    std::map<std::pair<LauncherKind, std::string>, QIcon> icons_;
};

}  // namespace brimlet
