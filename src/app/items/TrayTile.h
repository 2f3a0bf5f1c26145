#pragma once

#include <QPixmap>
#include <QPointer>

#include "app/kit/DraggableTile.h"
#include "core/items/TrayItem.h"

namespace brimlet {

class BrimletIconButton;
class TrayStore;

// One tray item: its thumbnail (made off the main thread for regular
// files) and name; a remove button while hovered; double-click opens, a
// drag carries a copy out, the context menu offers the item's actions.
class TrayTile : public DraggableTile {
    Q_OBJECT
public:
    static constexpr int tileWidth = 80, tileHeight = 78, thumbnailSize = 38;

    TrayTile(const TrayItem& item, TrayStore& tray, QWidget* parent = nullptr);

    const TrayItem& item() const { return item_; }
    bool hasThumbnail() const { return !thumbnail_.isNull(); }
    // The context menu's entries, in order ("" is a separator; a submenu
    // shows as "Convert To" followed by its entries in brackets).
    QStringList menuTitles() const;
    QSize sizeHint() const override { return {tileWidth, tileHeight}; }

Q_SIGNALS:
    void thumbnailLoaded();

protected:
    QMimeData* dragPayload() override;
    void hoverChanged(bool hovering) override;
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void loadThumbnail();
    void drawThumbnail(class QPainter& p, const QRectF& square) const;

    TrayItem item_;
    TrayStore& tray_;
    QPixmap thumbnail_;
    QPixmap icon_;
    BrimletIconButton* remove_ = nullptr;
};

}  // namespace brimlet
