#pragma once

#include <QImage>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace brimlet::test {

// What a view's menu showed while it was open: its titles as the views'
// menuTitles() list them (separators empty, a submenu as "Title [A, B]"), a
// picture of the menu and of each submenu, and whether those are dark.
struct ShownMenu {
    bool shown = false;
    QStringList titles;
    std::vector<QImage> images;  // the menu, then each submenu

    // Runs `open` (which shows a menu and blocks until it closes) and reads
    // the menu while it is open, then closes it.
    static ShownMenu whileOpening(const std::function<void()>& open);
    // The menu a right click at `at` (the widget's centre by default) opens.
    static ShownMenu ofContextMenu(QWidget& widget, QPoint at = QPoint(-1, -1));

    // Every picture has a dark background and text well above it, like the panel.
    bool isDark() const;
    // Saves the pictures as <name>.png, <name>-1.png … in the test output.
    void save(const QString& folder, const QString& name) const;
};

}  // namespace brimlet::test
