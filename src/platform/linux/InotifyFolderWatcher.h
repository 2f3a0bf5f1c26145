#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace brimlet {

// Tells when anything in a set of folders changes: files created, removed,
// renamed, or rewritten in place (which a folder's own time does not show).
class InotifyFolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit InotifyFolderWatcher(QObject* parent = nullptr);
    ~InotifyFolderWatcher() override;

    // Replaces the watched folders.
    void setFolders(const std::vector<std::filesystem::path>& folders);
    bool isWatching() const { return fd_ >= 0; }

Q_SIGNALS:
    void changed();

private:
    void readEvents();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<std::filesystem::path, int> watches_;
};

}  // namespace brimlet
