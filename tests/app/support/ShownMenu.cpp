/*
 * Inspects a menu that blocks its caller by queueing a probe before opening it. The menu's nested
 * event loop runs the probe, which records titles and pictures and then closes the menu, so that
 * the opening call returns. The resulting value can then be checked for dark colours or saved.
 */
#include "support/ShownMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace brimlet::test {

namespace {

// Pending layout and paint events run first, so the grab shows the menu in its final state.
QImage picture(QMenu& menu) {
    QApplication::processEvents();
    return menu.grab().toImage();
}

}  // namespace

ShownMenu ShownMenu::whileOpening(const std::function<void()>& open) {
    ShownMenu shown;
    // Runs inside the menu's own event loop, once it is showing.
    QTimer::singleShot(0, [&shown] {
        // Without an open popup the probe leaves everything empty and shown false.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        shown.shown = true;
        shown.images.push_back(picture(*menu));
        for (QAction* action : menu->actions()) {
            QMenu* sub = action->menu();
            if (!sub) {
                shown.titles << (action->isSeparator() ? QString() : action->text());
                continue;
            }
            QStringList inner;
            for (QAction* item : sub->actions()) inner << item->text();
            shown.titles << action->text() + QStringLiteral(" [") + inner.join(QStringLiteral(", ")) +
                                QStringLiteral("]");
            // Opened by hand at the menu's right edge, since no pointer hovers over the entry, and
            // hidden again before the next one.
            sub->popup(menu->mapToGlobal(QPoint(menu->width(), 0)));
            shown.images.push_back(picture(*sub));
            sub->hide();
        }
        // Ends the menu's event loop; without this, open() would not return.
        menu->close();
    });
    open();
    QApplication::processEvents();  // a view that opened nothing still lets the probe run
    return shown;
}

ShownMenu ShownMenu::ofContextMenu(QWidget& widget, QPoint at) {
    // (-1, -1) stands for the widget's centre.
    if (at == QPoint(-1, -1)) at = widget.rect().center();
    return whileOpening([&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
        QApplication::sendEvent(&widget, &event);
    });
}

// No pictures counts as not dark, and one failing picture fails them all. Grey runs from 0 to 255:
// a background of 40 passes the limit of 60 and then needs some pixel above 120.
bool ShownMenu::isDark() const {
    if (images.empty()) return false;
    for (const QImage& image : images) {
        // Keeps the sample point below inside the picture.
        if (image.width() < 12 || image.height() < 12) return false;
        // Inside the border, above the first item's text.
        int background = qGray(image.pixel(image.width() - 4, 3));
        if (background > 60) return false;
        // Text well above the background, even where every entry is disabled.
        bool lightText = false;
        for (int y = 0; y < image.height() && !lightText; ++y)
            for (int x = 0; x < image.width() && !lightText; ++x)
                lightText = qGray(image.pixel(x, y)) > background + 80;
        if (!lightText) return false;
    }
    return true;
}

void ShownMenu::save(const QString& folder, const QString& name) const {
    QDir dir(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/") + folder);
    dir.mkpath(QStringLiteral("."));
    for (size_t i = 0; i < images.size(); ++i)
        images[i].save(dir.filePath(name + (i ? QStringLiteral("-%1").arg(i) : QString()) + QStringLiteral(".png")));
}

}  // namespace brimlet::test
