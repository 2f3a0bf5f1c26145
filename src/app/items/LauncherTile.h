#pragma once

#include <QIcon>
#include <functional>

#include "app/kit/HoverRowButton.h"
#include "core/items/LauncherItem.h"

namespace brimlet {

class LauncherStore;

// One pinned item of the Shortcuts tab: its icon, or the kind's badge when
// it has none, over its name. A click runs the item; the context menu opens,
// shows in the file manager or removes it.
class LauncherTile : public HoverRowButton {
    Q_OBJECT
public:
    static constexpr int iconSize = 38;

    LauncherTile(const LauncherItem& item, std::function<void()> action, LauncherStore& launcher,
                 QWidget* parent = nullptr);

    const LauncherItem& item() const { return item_; }
    bool hasIcon() const { return !icon_.isNull(); }
    // The tooltip: "Run shortcut “name”" for a shortcut, else the target.
    static QString helpText(const LauncherItem& item);
    // The badge's symbol and colour for a kind without an icon.
    static const char* badgeSymbol(LauncherKind kind);
    static QColor badgeColor(LauncherKind kind);
    // The context menu's entries, in order ("" is a separator).
    QStringList menuTitles() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    LauncherItem item_;
    std::function<void()> action_;
    LauncherStore& launcher_;
    QIcon icon_;
};

}  // namespace brimlet
