/*
 * Keeps the saved links in memory and carries each change to the data store, which holds the file.
 * A save checks the browser in front, reads its page on the worker thread, returns to the store's
 * own thread and ends in finish. Failures on that path pass through fail, so saveFinished follows
 * them as it follows a success. Removal works the other way round: memory and listeners change
 * first, the file afterwards.
 */
#include "app/items/BookmarkStore.h"

#include <QPointer>

#include "core/items/BookmarkLogic.h"
#include "platform/BrowserPageReader.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

namespace brimlet {

BookmarkStore::BookmarkStore(BrimletDataStore& store, Collaborators platform, QObject* parent)
    : QObject(parent), store_(store), platform_(platform), items_(store.loadBookmarks()) {
    queue_.setMaxThreadCount(1);
    queue_.setObjectName(QStringLiteral("app.brimletbrimlet.bookmarks"));
    QPointer<BookmarkStore> self(this);
    platform_.reader.onAvailabilityChanged = [self] {
        if (self) Q_EMIT self->availabilityChanged();
    };
}

BookmarkStore::~BookmarkStore() {
    // The reader belongs to someone else and may outlive this object, so the callback is taken
    // back. The wait is needed because queued reads use the reader through a plain pointer;
    // answers already posted to this object are dropped with it.
    platform_.reader.onAvailabilityChanged = nullptr;
    queue_.waitForDone();
}

bool BookmarkStore::canTurnOnReading() const {
    return unavailableReason().has_value() && platform_.reader.canTurnOnReading();
}

void BookmarkStore::turnOnReading() {
    QPointer<BookmarkStore> self(this);
    platform_.reader.turnOnReading([self](bool turnedOn) {
        // Only a refusal is reported here; success calls nothing from this callback.
        if (self && !turnedOn && self->onFailure) self->onFailure(std::string(BookmarkLogic::Messages::turnOnFailed));
    });
}

std::optional<std::string> BookmarkStore::unavailableReason() const {
    return platform_.reader.unavailableReason();
}

void BookmarkStore::fail(const std::string& message) {
    if (onFailure) onFailure(message);
    Q_EMIT saveFinished();
}

void BookmarkStore::saveFrontmostPage() {
    // These early refusals report before the call returns, whereas a page read reports later.
    if (auto reason = unavailableReason()) return fail(*reason);
    auto front = platform_.reader.frontmostApplication();
    if (!front || !BrowserPage::isReadableBrowser(front->identifier))
        return fail(std::string(BookmarkLogic::Messages::noBrowser));
    std::string appName = front->displayName.value_or(std::string(BookmarkLogic::Messages::unnamedBrowser));

    QPointer<BookmarkStore> self(this);
    BrowserPageReader* reader = &platform_.reader;
    // The application in front is captured now, so a request waiting in the queue still asks the
    // browser that was in front when it was made.
    queue_.start([self, reader, front = *front, appName] {
        BrowserPage::Result result = reader->read(front);
        QMetaObject::invokeMethod(
            self.data(),
            [self, result, appName] {
                if (self) self->finish(result, appName);
            },
            Qt::QueuedConnection);
    });
}

void BookmarkStore::finish(const BrowserPage::Result& result, const std::string& appName) {
    // Applied to the file as it is now, under its lock; the list and the
    // reports follow only a change the file really holds.
    BookmarkLogic::Outcome outcome;
    // Filled only when the change is accepted, so items_ stays as it was on both failures below.
    std::vector<Bookmark> changed;
    auto saved = store_.changeBookmarks([&](std::vector<Bookmark>& list) {
        outcome = BookmarkLogic::finish(result, appName, list, clock());
        if (!outcome.saved) return false;
        changed = list;
        return true;
    });
    // The file could not be locked or written: whatever the answer was, nothing was saved.
    if (!saved) return fail(std::string(BookmarkLogic::Messages::saveFailed));
    // Here the file was reachable but the callback declined the change, and outcome.failure holds
    // the reason.
    if (!*saved) return fail(outcome.failure);
    items_ = std::move(changed);
    // A listener may destroy the store during a signal or callback, so it is checked before each
    // further use.
    QPointer<BookmarkStore> self(this);
    Q_EMIT itemsChanged();
    if (self && onSaved) onSaved(outcome.saved->bookmark, outcome.saved->isNew);
    if (self) Q_EMIT saveFinished();
}

void BookmarkStore::remove(const Bookmark& bookmark) {
    // The argument may refer to an element of items_, which the erase below moves or destroys. An
    // unknown id ends here, with no signal and no write.
    const std::string id = bookmark.id;
    if (std::erase_if(items_, [&](const Bookmark& b) { return b.id == id; }) == 0) return;
    Q_EMIT itemsChanged();
    // A failed save leaves the list as changed; the next save writes it whole.
    auto saved = store_.changeBookmarks([&](std::vector<Bookmark>& list) {
        return std::erase_if(list, [&](const Bookmark& b) { return b.id == id; }) > 0;
    });
    (void)saved;
}

void BookmarkStore::open(const Bookmark& bookmark) {
    if (auto link = BookmarkLogic::linkToOpen(bookmark)) platform_.workspace.openURL(*link);
}

void BookmarkStore::copyLink(const Bookmark& bookmark) {
    platform_.pasteboard.clear();
    platform_.pasteboard.writeString(bookmark.url);
}

}  // namespace brimlet
