#pragma once

#include <QObject>
#include <QThreadPool>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/items/Bookmark.h"
#include "core/items/BrowserPage.h"
#include "core/storage/BrimletDataStore.h"

namespace brimlet {

class BrowserPageReader;
class Pasteboard;
class Workspace;

// The saved links of the Saved tab (bookmarks.json, newest first, at most
// 500). A save asks the browser in front for its page on a thread of its
// own, one request after another, and reports on the main thread through
// onSaved or onFailure, only once the file holds the change.
class BookmarkStore : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        BrowserPageReader& reader;
        Workspace& workspace;
        Pasteboard& pasteboard;
    };

    BookmarkStore(BrimletDataStore& store, Collaborators platform, QObject* parent = nullptr);
    ~BookmarkStore() override;

    const std::vector<Bookmark>& items() const { return items_; }

    // Whether the page in front can be read on this desktop; the bookmark
    // shortcut is bound only then. When not, the reason.
    bool canSaveFrontmostPage() const { return !unavailableReason().has_value(); }
    std::optional<std::string> unavailableReason() const;
    // Whether the user can turn reading on from here (accessibility for
    // browsers), and doing so; a refusal is reported through onFailure.
    bool canTurnOnReading() const;
    void turnOnReading();

    // Starts saving the page in front; the outcome comes later.
    void saveFrontmostPage();
    // Applies a browser's answer (main thread).
    void finish(const BrowserPage::Result& result, const std::string& appName);

    void remove(const Bookmark& bookmark);
    // Opens the link when it still passes the rule it was saved under.
    void open(const Bookmark& bookmark);
    // Puts the link on the clipboard as plain text.
    void copyLink(const Bookmark& bookmark);

    std::function<void(const Bookmark& bookmark, bool isNew)> onSaved;
    std::function<void(const std::string& message)> onFailure;
    // The time a save is dated with, in the milliseconds the file keeps.
    std::function<Date()> clock = [] {
        return Date(std::chrono::floor<std::chrono::milliseconds>(Date::now().timePoint()));
    };

Q_SIGNALS:
    void itemsChanged();
    // canSaveFrontmostPage() or the reason changed.
    void availabilityChanged();
    // A save ended, saved or not (tests wait for it).
    void saveFinished();

private:
    void fail(const std::string& message);

    BrimletDataStore& store_;
    Collaborators platform_;
    std::vector<Bookmark> items_;
    // The browser scripts, one at a time in the order of the requests.
    QThreadPool queue_;
};

}  // namespace brimlet
