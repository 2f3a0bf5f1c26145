#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/items/ConvertibleFormat.h"
#include "core/items/TrayItem.h"
#include "core/storage/BrimletDataStore.h"

class QMimeData;

namespace brimlet {

class Archiver;
class Pasteboard;
class Preferences;
class Workspace;

// The tray: what was dropped on the panel (files, links and texts), kept in
// tray.json, newest first. Files can be copied into the Tray folder first;
// removing an item deletes only such a copy. The file work (copying,
// zipping, converting) runs on the thread pool; its results come back here.
class TrayStore : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        Pasteboard& pasteboard;
        Workspace& workspace;
        Archiver& archiver;
    };

    TrayStore(BrimletDataStore& store, Preferences& prefs, Collaborators platform, QObject* parent = nullptr);

    const std::vector<TrayItem>& items() const { return items_; }
    const std::optional<std::string>& busyMessage() const { return busyMessage_; }
    std::string trayFolder() const;

    void add(const QMimeData& drop);  // add(providers:)
    void addFiles(const std::vector<std::string>& paths);
    void addLink(const std::string& url);
    void addText(const std::string& text);
    void remove(const TrayItem& item);
    void clear();

    void open(const TrayItem& item);
    void copy(const TrayItem& item);
    void reveal(const TrayItem& item);
    void quickLook(const TrayItem& item);
    // A drag payload of the item (file URL, link or text); a copy only.
    QMimeData* dragPayload(const TrayItem& item) const;  // itemProvider(for:)

    // The items as the objects sharing would send: paths, texts, links.
    std::vector<std::string> shareableObjects(const std::vector<TrayItem>& items) const;
    // AirDrop and the share picker: this desktop has neither service, so a
    // non-empty selection only beeps.
    void airDrop(const std::vector<TrayItem>& items);
    void share(const std::vector<TrayItem>& items);
    // A drop on the AirDrop zone: sent, never added.
    void airDrop(const QMimeData& drop);

    void compress(const std::vector<TrayItem>& items);
    void extract(const TrayItem& item);
    void convert(const TrayItem& item, ConvertibleFormat format);

    // The path of a file item, the link of a link item that parses.
    std::optional<std::string> url(const TrayItem& item) const;

    // Shows a preview of files, starting at one (in place of the system's).
    std::function<void(const std::vector<std::string>& paths, size_t selected)> showPreview;
    // Plays the level-change feedback of an insertion (haptics).
    std::function<void()> levelChange;

Q_SIGNALS:
    void itemsChanged();
    void busyMessageChanged();
    // A background job ended (tests wait for it).
    void jobFinished(bool succeeded);

private:
    void insert(const std::vector<TrayItem>& newItems);
    void publish(std::vector<TrayItem> items);
    void save();
    void setBusy(std::optional<std::string> message);
    void deleteStoredCopy(const TrayItem& item);
    // Runs `work` on the thread pool, then inserts the path it gives or beeps.
    void runJob(std::string busy, std::function<std::optional<std::string>()> work);
    TrayItem fileItem(std::string path) const;

    BrimletDataStore& store_;
    Preferences& prefs_;
    Collaborators platform_;
    std::vector<TrayItem> items_;
    std::optional<std::string> busyMessage_;
};

}  // namespace brimlet
