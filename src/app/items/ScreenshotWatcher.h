#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/items/ScreenshotLogic.h"

namespace brimlet {

class DefaultsStore;
class Pasteboard;
class ScreenshotFolderWatch;
class Workspace;

// The newest screenshots of the screenshot folder, newest first, at most 40,
// for the Saved tab's strip. Started once; after the first listing each new
// newest screenshot is reported through onNewScreenshot. Listing and
// trashing run on the thread pool; their results come back here.
class ScreenshotWatcher : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        Workspace& workspace;
        Pasteboard& pasteboard;
    };

    ScreenshotWatcher(const DefaultsStore& defaults, Collaborators platform, QObject* parent = nullptr);
    ~ScreenshotWatcher() override;

    // The screenshot folder, computed anew from the setting and the user's folders.
    std::string folder() const;
    // The folder listed beside it: the Pictures folder while no folder is chosen.
    std::optional<std::string> alsoListedFolder() const;

    // Watches the folder and lists it; nothing runs before.
    void start();
    bool isStarted() const { return started_; }

    const std::vector<std::string>& shots() const { return shots_; }
    // Replaces the list without watching anything (sample screens).
    void setShots(std::vector<std::string> shots);

    // Moves the file to the trash and takes its tile away at once; the tile
    // comes back when the move fails.
    void trash(const std::string& path);
    // Opens the screenshot folder (or the folder listed while it does not exist).
    void openFolder();

    // One screenshot: opened in its default application, shown in the file
    // manager, put on the clipboard as the file itself.
    void open(const std::string& path);
    void reveal(const std::string& path);
    void copy(const std::string& path);

    std::function<void(const std::string& path)> onNewScreenshot;
    // The move to the trash, run on the thread pool; QFile::moveToTrash unless replaced.
    std::function<bool(const std::string& path)> moveToTrash;

Q_SIGNALS:
    void shotsChanged();
    // A listed screenshot's file changed (its size or time) without the list
    // changing: tools that create the file empty and then write it again.
    void shotRewritten(const QString& path);
    // A listing was applied (with or without a change).
    void listed();
    // A move to the trash ended.
    void trashFinished(const QString& path, bool succeeded);

private:
    void requestListing();
    // One file came or went: applied at once, without listing the folder.
    void arrived(const std::string& path);
    void left(const std::string& path);
    void apply(std::vector<ScreenshotLogic::Entry> list);

    const DefaultsStore& defaults_;
    Collaborators platform_;
    std::unique_ptr<ScreenshotFolderWatch> watch_;
    std::unique_ptr<ScreenshotFolderWatch> picturesWatch_;  // the Pictures folder beside the default one
    std::vector<std::string> shots_;
    std::vector<ScreenshotLogic::Entry> entries_;  // shots_ with their dates
    std::set<std::string> known_;
    std::map<std::string, std::pair<int64_t, int64_t>> stamps_;  // size and change time of listed files
    std::set<std::string> trashing_;
    bool started_ = false;
    bool gathered_ = false;
    bool listing_ = false;
    bool listingAgain_ = false;
};

}  // namespace brimlet
