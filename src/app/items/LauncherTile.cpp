/*
 * Draws one pinned item as a button with an icon or coloured badge above its name, and offers a
 * context menu. The item and its click action are fixed when the tile is built; a change in the
 * store reaches the grid as new tiles. Opening goes through the action given by the owner, while
 * revealing and removing go to the store directly.
 */
#include "app/items/LauncherTile.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "app/items/LauncherStore.h"
#include "app/kit/PanelMenuStyle.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"

namespace brimlet {

namespace {
// AddLauncherTile repeats these three numbers in its own size hint; change them together so that
// the tiles stay level.
constexpr int kTextGap = 5;
constexpr int kVerticalPadding = 8;
constexpr int kTextHeight = 13;
}  // namespace

const char* LauncherTile::badgeSymbol(LauncherKind kind) {
    switch (kind) {
        case LauncherKind::app:
            return "app.dashed";
        case LauncherKind::shortcut:
            return "square.stack.3d.up.fill";
        case LauncherKind::url:
            return "globe";
        case LauncherKind::folder:
            return "folder.fill";
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new kind is not handled.
    return "app.dashed";
}

QColor LauncherTile::badgeColor(LauncherKind kind) {
    switch (kind) {
        case LauncherKind::shortcut:
            return QColor::fromRgbF(0.55f, 0.35f, 1.0f);
        case LauncherKind::url:
            return QColor::fromRgbF(0.2f, 0.55f, 1.0f);
        case LauncherKind::app:
        case LauncherKind::folder:
            break;
    }
    return QColor(142, 142, 147);  // the system grey
}

QString LauncherTile::helpText(const LauncherItem& item) {
    if (item.kind == LauncherKind::shortcut)
        return QStringLiteral("Run shortcut \u201C") + QString::fromStdString(item.name) + QStringLiteral("\u201D");
    return QString::fromStdString(item.target);
}

LauncherTile::LauncherTile(const LauncherItem& item, std::function<void()> action, LauncherStore& launcher,
                           QWidget* parent)
    : HoverRowButton(12, parent), item_(item), action_(std::move(action)), launcher_(launcher) {
    setToolTip(helpText(item_));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Looked up once, since paintEvent() runs often and a lookup may read files. An icon that
    // turns up later shows when the tile is next rebuilt.
    icon_ = launcher_.icon(item_);
    connect(this, &QAbstractButton::clicked, this, [this] {
        auto act = action_;  // the panel may close and rebuild the grid
        if (act) act();
    });
}

QSize LauncherTile::sizeHint() const {
    return {70, kVerticalPadding * 2 + iconSize + kTextGap + kTextHeight};
}

void LauncherTile::paintEvent(QPaintEvent* event) {
    // The base class paints first, so the icon and text lie on top of what it draws.
    HoverRowButton::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF area((width() - iconSize) / 2.0, kVerticalPadding, iconSize, iconSize);
    if (!icon_.isNull()) {
        QPixmap pixmap = icon_.pixmap(QSize(iconSize, iconSize), devicePixelRatioF());
        // The pixmap is in device pixels, so its size is divided by its ratio before fitting. The
        // shape is kept: an icon twice as wide as high fills the width, takes half the height and
        // is centred.
        QSizeF size = QSizeF(pixmap.size() / pixmap.devicePixelRatio()).scaled(area.size(), Qt::KeepAspectRatio);
        p.drawPixmap(QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size), pixmap,
                     QRectF(pixmap.rect()));
    } else {
        // The badge is 36 square, 18 to each side of the icon area's centre.
        QRectF badge(area.center() - QPointF(18, 18), QSizeF(36, 36));
        QColor color = badgeColor(item_.kind);
        QLinearGradient gradient(badge.topLeft(), badge.bottomLeft());
        gradient.setColorAt(0, color.lighter(118));
        gradient.setColorAt(1, color.darker(118));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(badge, 9, 9);
        p.setPen(Qt::white);
        QFont symbol = Symbols::font(19);
        p.setFont(symbol);
        p.drawText(badge, Qt::AlignCenter, Symbols::text(badgeSymbol(item_.kind)));
    }
    QFont font = PanelStyle::font(10, QFont::Medium);
    p.setFont(font);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.9f));
    QRectF text(4, area.bottom() + kTextGap, width() - 8, kTextHeight);
    p.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(QString::fromStdString(item_.name), Qt::ElideRight, int(text.width())));
}

// Lists by hand what contextMenuEvent() builds, with an empty string for the separator. The two
// must be kept in step.
QStringList LauncherTile::menuTitles() const {
    QStringList titles = {QStringLiteral("Open")};
    if (item_.kind == LauncherKind::app || item_.kind == LauncherKind::folder)
        titles << QStringLiteral("Show in File Manager");
    titles << QString() << QStringLiteral("Remove");
    return titles;
}

void LauncherTile::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is on the stack with the tile as its parent, so the tile must outlive exec().
    // "Remove" makes the pane rebuild in the meantime, which is why the pane defers deleting its
    // tiles.
    QMenu menu(this);
    PanelMenuStyle::apply(menu);
    // The actions work on copies and on the store, not on the tile's members.
    LauncherItem item = item_;
    LauncherStore* launcher = &launcher_;
    auto action = action_;
    menu.addAction(QStringLiteral("Open"), [action] {
        if (action) action();
    });
    if (item.kind == LauncherKind::app || item.kind == LauncherKind::folder)
        menu.addAction(QStringLiteral("Show in File Manager"), [launcher, item] { launcher->reveal(item); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Remove"), [launcher, item] { launcher->remove(item); });
    menu.exec(event->globalPos());
}

}  // namespace brimlet
