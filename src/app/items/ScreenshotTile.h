#pragma once

#include <QPixmap>
#include <string>

#include "app/kit/DraggableTile.h"
#include "core/storage/Date.h"

namespace brimlet {

class ScreenshotWatcher;
class TrayStore;

// One recent screenshot: its picture (made off the main thread, a spinner
// until then) and how long ago it was taken. A double-click opens it, a
// drag carries the file, the context menu opens, shows, copies, adds it to
// the tray or moves it to the trash.
class ScreenshotTile : public DraggableTile {
    Q_OBJECT
public:
    static constexpr int tileWidth = 150, tileHeight = 96;

    ScreenshotTile(std::string path, ScreenshotWatcher& screenshots, TrayStore* tray, QWidget* parent = nullptr);

    // How long ago the file was created ("5 min. ago"); a file whose date
    // cannot be read counts as created now.
    static QString label(const std::string& path, Date now);

    const std::string& path() const { return path_; }
    bool hasThumbnail() const { return !thumbnail_.isNull(); }
    // The context menu's entries, in order ("" is a divider).
    QStringList menuTitles() const;
    QSize sizeHint() const override;
    const QString& timeLabel() const { return label_; }

    // The file was written again: its picture is made anew.
    void reload();
    // The time since the file was made, as of now.
    void refreshLabel();

Q_SIGNALS:
    void thumbnailLoaded();

protected:
    QMimeData* dragPayload() override;
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void loadThumbnail();

    std::string path_;
    ScreenshotWatcher& screenshots_;
    TrayStore* tray_;
    QString label_;
    QPixmap thumbnail_;
    int spinnerTimer_ = 0;
    int spinnerStep_ = 0;
    int loads_ = 0;  // only the latest load is shown
};

}  // namespace brimlet
