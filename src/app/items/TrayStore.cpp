/*
 * Keeps the list of dropped files, links and texts and carries out the actions on them. Additions
 * end in insert(), which publishes the new list, saves it and plays the feedback; remove() and
 * clear() publish and save without feedback. File work runs on the global thread pool with copies
 * of its input, and its result is queued back to the application's thread, where items_ and the
 * busy message change. Opening, copying, dragging and sharing leave the list alone.
 */
#include "app/items/TrayStore.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <filesystem>

#include "app/items/TrayFileWork.h"
#include "app/kit/ItemProviderLoader.h"
#include "core/items/ItemID.h"
#include "core/items/ItemPath.h"
#include "core/items/ParsedURL.h"
#include "core/items/TrayLogic.h"
#include "core/settings/Preferences.h"
#include "core/text/Text.h"
#include "platform/Archiver.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace brimlet {

namespace {

// Looks at the entry itself without following a symbolic link, so a link whose target is gone
// still counts as present and stays in the tray.
bool existsAt(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

// Entries whose path has vanished are dropped in memory only; the stored list catches up at the
// next save().
TrayStore::TrayStore(BrimletDataStore& store, Preferences& prefs, Collaborators platform, QObject* parent)
    : QObject(parent), store_(store), prefs_(prefs), platform_(platform) {
    items_ = TrayLogic::pruneMissing(store_.loadTray(), [](const std::string& path) { return existsAt(path); });
}

std::string TrayStore::trayFolder() const {
    return (store_.files().directory() / "Tray").string();
}

TrayItem TrayStore::fileItem(std::string path) const {
    return {ItemID::make(), TrayItemKind::file, std::move(path), std::nullopt, Date::now()};
}

// Each link and text is an insertion of its own, so a drop with two links emits itemsChanged
// twice, while its files go in together.
void TrayStore::add(const QMimeData& drop) {
    ItemProviderLoader::Loaded loaded = ItemProviderLoader::load(drop);
    addFiles(loaded.files);
    // Any other scheme (javascript:, a custom handler) is kept as plain text,
    // never as a link a click would open.
    for (const auto& link : loaded.links) TrayLogic::isOpenableLink(link) ? addLink(link) : addText(link);
    for (const auto& text : loaded.texts) addText(text);
}

// Relative paths are dropped, and if none is left nothing happens, not even a busy message.
void TrayStore::addFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const auto& path : paths)
        if (path.starts_with('/')) files.push_back(path);
    if (files.empty()) return;
    // Without copying, the items point at the files where they are and appear at once, with no
    // busy message and no jobFinished.
    if (!prefs_.trayCopyFiles()) {
        std::vector<TrayItem> made;
        for (auto& path : files) made.push_back(fileItem(std::move(path)));
        return insert(made);
    }
    setBusy("Copying\u2026");
    // The store may be destroyed while the copy runs. The worker only carries this pointer along;
    // it is tested back on the application's thread.
    QPointer<TrayStore> self(this);
    std::string folder = trayFolder();
    // Paths and folder are captured by value, since the worker must not read members that the
    // application's thread may change.
    QThreadPool::globalInstance()->start([self, files, folder] {
        std::vector<std::string> taken = TrayFileWork::copyIntoTray(files, folder);
        // Queued to qApp so that the items are made, and the signals emitted, on the application's
        // thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, taken = std::move(taken)] {
                if (!self) return;
                self->setBusy(std::nullopt);
                std::vector<TrayItem> made;
                for (const auto& path : taken) made.push_back(self->fileItem(path));
                self->insert(made);
                Q_EMIT self->jobFinished(true);
            },
            Qt::QueuedConnection);
    });
}

void TrayStore::addLink(const std::string& url) {
    insert({{ItemID::make(), TrayItemKind::url, std::nullopt, url, Date::now()}});
}

// Blank text is ignored. Text without a space that parses as an http or https URL becomes a link
// item; a sentence that merely contains a URL stays a text, because the test is made on the whole
// trimmed string.
void TrayStore::addText(const std::string& text) {
    std::string trimmed = Text::trimmed(text);
    if (trimmed.empty()) return;
    if (trimmed.find(' ') == std::string::npos) {
        // Lower-case schemes only, as written: "HTTP://…" stays a text.
        if (auto parsed = ParsedURL::parse(trimmed); parsed && (parsed->scheme == "http" || parsed->scheme == "https"))
            return addLink(trimmed);
    }
    insert({{ItemID::make(), TrayItemKind::text, std::nullopt, trimmed, Date::now()}});
}

// The list is published before it is saved, and the feedback comes last. An empty list returns
// first, so nothing is signalled, written or played.
void TrayStore::insert(const std::vector<TrayItem>& newItems) {
    if (newItems.empty()) return;
    publish(TrayLogic::add(newItems, items_));
    save();
    if (levelChange) levelChange();
}

// The list is replaced before the signal, so slots already read the new items(). References into
// the old list are invalid from here on.
void TrayStore::publish(std::vector<TrayItem> items) {
    items_ = std::move(items);
    Q_EMIT itemsChanged();
}

void TrayStore::save() {
    (void)store_.saveTray(items_);
}

void TrayStore::setBusy(std::optional<std::string> message) {
    // Setting the same message again emits nothing, which spares listeners a needless update.
    if (busyMessage_ == message) return;
    busyMessage_ = std::move(message);
    Q_EMIT busyMessageChanged();
}

void TrayStore::deleteStoredCopy(const TrayItem& item) {
    if (!TrayLogic::isStoredCopy(item, trayFolder())) return;
    // remove_all never follows a link: a link in the tray goes, its target stays.
    std::error_code ec;
    // The error is dropped: a copy that is already gone or cannot be deleted does not keep its
    // item in the tray.
    std::filesystem::remove_all(*item.path, ec);
}

void TrayStore::remove(const TrayItem& item) {
    deleteStoredCopy(item);
    std::vector<TrayItem> kept;
    // Matches by id and not by path or text, so an equal entry dropped twice loses only the chosen
    // one.
    for (const auto& i : items_)
        if (i.id != item.id) kept.push_back(i);
    publish(std::move(kept));
    save();
}

void TrayStore::clear() {
    // The copies go first, while items_ still holds their paths.
    for (const auto& item : items_) deleteStoredCopy(item);
    publish({});
    save();
}

// Gives nothing for a text, or for a link whose text does not parse. open(), dragPayload() and
// shareableObjects() rely on this to pass over such links.
std::optional<std::string> TrayStore::url(const TrayItem& item) const {
    switch (item.kind) {
        case TrayItemKind::file:
            return item.path;
        case TrayItemKind::url:
            if (item.text && ParsedURL::parse(*item.text)) return item.text;
            return std::nullopt;
        case TrayItemKind::text:
            return std::nullopt;
    }
    return std::nullopt;
}

// A text has no target, so opening it copies it instead. The beep reports a target that the
// workspace failed to open; a link that does not parse does nothing.
void TrayStore::open(const TrayItem& item) {
    auto target = url(item);
    if (target) {
        bool opened = item.kind == TrayItemKind::file ? platform_.workspace.openPath(*target)
                                                      : platform_.workspace.openURL(*target);
        if (!opened) Platform::sounds().beep();
        return;
    }
    if (item.kind == TrayItemKind::text) copy(item);
}

void TrayStore::copy(const TrayItem& item) {
    if (item.kind == TrayItemKind::file) {
        // A file goes to the clipboard as a file, not as its path in text. Without a path the
        // clipboard is emptied, so old content is not mistaken for the copy.
        if (auto path = url(item))
            platform_.pasteboard.writeFiles({*path});
        else
            platform_.pasteboard.clear();
        return;
    }
    platform_.pasteboard.writeString(item.text.value_or(""));
}

void TrayStore::reveal(const TrayItem& item) {
    if (item.kind != TrayItemKind::file || !item.path) return;
    platform_.workspace.reveal({*item.path});
}

// Builds a list of the file items alone, so the index must be counted in that list: with a file, a
// link and a second file, choosing the second file gives 1, not 2. The first equal path wins, and
// an item no longer in the tray selects 0.
void TrayStore::quickLook(const TrayItem& item) {
    if (item.kind != TrayItemKind::file || !item.path || !showPreview) return;
    std::vector<std::string> paths;
    std::optional<size_t> selected;
    for (const auto& i : items_) {
        if (i.kind != TrayItemKind::file || !i.path) continue;
        if (!selected && *i.path == *item.path) selected = paths.size();
        paths.push_back(*i.path);
    }
    showPreview(paths, selected.value_or(0));
}

// The object is created without a parent, so the caller takes it over. It can be empty, for a link
// that does not parse or a file without a path.
QMimeData* TrayStore::dragPayload(const TrayItem& item) const {
    auto* mime = new QMimeData;
    switch (item.kind) {
        case TrayItemKind::text:
            mime->setText(QString::fromStdString(item.text.value_or("")));
            break;
        case TrayItemKind::url:
            if (auto link = url(item)) {
                mime->setUrls({QUrl::fromEncoded(QByteArray::fromStdString(*link))});
                mime->setText(QString::fromStdString(*link));
            }
            break;
        case TrayItemKind::file:
            if (item.path) {
                // Lines of text/uri-list end in CR LF, even when there is only one.
                std::string list = ItemPath::fileURL(*item.path) + "\r\n";
                mime->setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(list));
            }
            break;
    }
    return mime;
}

// Keeps the order but skips items with nothing to send, so the result can be shorter than the
// input.
std::vector<std::string> TrayStore::shareableObjects(const std::vector<TrayItem>& items) const {
    std::vector<std::string> objects;
    for (const auto& item : items) {
        if (item.kind == TrayItemKind::text) {
            if (item.text) objects.push_back(*item.text);
        } else if (auto target = url(item)) {
            objects.push_back(*target);
        }
    }
    return objects;
}

void TrayStore::airDrop(const std::vector<TrayItem>& items) {
    if (shareableObjects(items).empty()) return;
    Platform::sounds().beep();
}

void TrayStore::airDrop(const QMimeData& drop) {
    ItemProviderLoader::Loaded loaded = ItemProviderLoader::load(drop);
    if (loaded.files.empty() && loaded.links.empty() && loaded.texts.empty()) return;
    Platform::sounds().beep();
}

void TrayStore::share(const std::vector<TrayItem>& items) {
    if (shareableObjects(items).empty()) return;
    Platform::sounds().beep();
}

// The work runs on a pool thread and must use only what it captured, not the store. An empty
// result means failure and beeps; a path becomes a new file item.
void TrayStore::runJob(std::string busy, std::function<std::optional<std::string>()> work) {
    setBusy(std::move(busy));
    QPointer<TrayStore> self(this);
    QThreadPool::globalInstance()->start([self, work = std::move(work)] {
        std::optional<std::string> output = work();
        QMetaObject::invokeMethod(
            qApp,
            [self, output = std::move(output)] {
                if (!self) return;
                self->setBusy(std::nullopt);
                if (output)
                    self->insert({self->fileItem(*output)});
                else
                    Platform::sounds().beep();
                // Emitted after the insertion, so a listener already finds the result in items().
                Q_EMIT self->jobFinished(output.has_value());
            },
            Qt::QueuedConnection);
    });
}

// Links and texts in the selection are left out; with no file among them no job starts.
void TrayStore::compress(const std::vector<TrayItem>& items) {
    std::vector<std::string> sources;
    for (const auto& item : items)
        if (item.kind == TrayItemKind::file && item.path) sources.push_back(*item.path);
    if (sources.empty()) return;
    // The worker uses the archiver directly through this pointer, so the archiver must outlive the
    // job.
    Archiver* archiver = &platform_.archiver;
    std::string folder = trayFolder();
    runJob("Compressing\u2026",
           [archiver, sources, folder] { return TrayFileWork::compress(*archiver, sources, folder); });
}

// Takes the archive's path by value, so the job goes on even if the item is removed from the list
// meanwhile.
void TrayStore::extract(const TrayItem& item) {
    if (!item.isArchive() || !item.path) return;
    Archiver* archiver = &platform_.archiver;
    std::string archive = *item.path, folder = trayFolder();
    runJob("Extracting\u2026",
           [archiver, archive, folder] { return TrayFileWork::extract(*archiver, archive, folder); });
}

void TrayStore::convert(const TrayItem& item, ConvertibleFormat format) {
    if (item.kind != TrayItemKind::file || !item.path) return;
    std::string source = *item.path, folder = trayFolder();
    runJob("Converting to " + std::string(ConvertibleFormatInfo::title(format)) + "\u2026",
           [source, format, folder] { return TrayFileWork::convert(source, format, folder); });
}

}  // namespace brimlet
