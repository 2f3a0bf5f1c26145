#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <optional>
#include <string>

namespace brimlet {

// Watches the screenshot folder with inotify: pictures closed after
// writing, moved in, deleted or moved out. While the folder does not exist
// yet, its nearest existing parent is watched until the folder appears.
class ScreenshotFolderWatch : public QObject {
    Q_OBJECT
public:
    explicit ScreenshotFolderWatch(QObject* parent = nullptr);
    ~ScreenshotFolderWatch() override;

    void watch(const std::string& folder);
    bool isWatching() const { return wd_ >= 0; }
    // The folder whose pictures are listed now: the folder itself, or while
    // it does not exist its parent; nothing when neither exists.
    const std::optional<std::string>& listedFolder() const { return listed_; }

Q_SIGNALS:
    // A screenshot was closed after writing or moved in (its path).
    void arrived(const QString& path);
    // A screenshot was deleted or moved out.
    void left(const QString& path);
    // Anything else: the listed folder changed, or events were lost.
    void changed();

private:
    void setUp();
    void readEvents();

    int fd_ = -1;
    int wd_ = -1;
    bool watchingParent_ = false;
    std::string folder_;
    std::string watched_;
    std::optional<std::string> listed_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace brimlet
