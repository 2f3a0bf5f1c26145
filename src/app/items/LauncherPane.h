#pragma once

#include <QWidget>
#include <vector>

class QScrollArea;

namespace brimlet {

class BrimletViewModel;
class LauncherStore;
class LauncherTile;

// The Shortcuts tab: the pinned items as a grid of tiles in the user's
// order, then the Add tile. A tile runs its item and closes the panel.
// Applications and folders dropped on the tab are pinned; a drop is always
// taken as a copy. Built from the services alone; it starts nothing.
class LauncherPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumColumnWidth = 70, maximumColumnWidth = 84, spacing = 6;

    LauncherPane(BrimletViewModel& vm, LauncherStore& launcher, QWidget* parent = nullptr);

    // As many columns as fit at the minimum width; each then as wide as
    // shared out, up to the maximum.
    static int columnCount(int width);
    static int columnWidth(int width);

    std::vector<LauncherTile*> tiles() const;
    QWidget* addTile() const { return addTile_; }
    bool isDropTargeted() const { return dropTargeted_; }
    // The Add tile's menu entries, in order, with the shortcut submenu's
    // entries in brackets.
    QStringList addMenuTitles() const;

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    void rebuild();
    void layOut();
    void setDropTargeted(bool targeted);

    BrimletViewModel& vm_;
    LauncherStore& launcher_;
    QScrollArea* scroll_ = nullptr;
    QWidget* grid_ = nullptr;
    std::vector<LauncherTile*> tiles_;
    QWidget* addTile_ = nullptr;
    bool dropTargeted_ = false;
};

}  // namespace brimlet
