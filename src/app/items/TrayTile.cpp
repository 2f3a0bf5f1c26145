/*
 * Draws one tray item as a tile and turns mouse actions into calls on the TrayStore. A file tile
 * starts with the icon of its type while a pool thread makes the thumbnail, which is then handed
 * to the application's thread and repainted. Double click, drag, the menu and the remove button
 * all pass the item to the store; the tile never edits the list itself. Removing an item makes the
 * store signal a change, so the tile must expect to be replaced.
 */
#include "app/items/TrayTile.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <filesystem>

#include "app/items/Thumbnails.h"
#include "app/items/TrayStore.h"
#include "app/kit/BrimletIconButton.h"
#include "app/kit/PanelMenuStyle.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "core/items/ConvertibleFormat.h"

namespace brimlet {

namespace {

// Decodes the path as a file name, the way Qt does for names from the file system, rather than as
// ordinary text.
QString qtPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

TrayTile::TrayTile(const TrayItem& item, TrayStore& tray, QWidget* parent) : DraggableTile(parent), item_(item), tray_(tray) {
    setFixedSize(tileWidth, tileHeight);
    setAttribute(Qt::WA_Hover);
    remove_ = new BrimletIconButton("xmark.circle.fill", 18, this);
    remove_->setTint(Theme::white(0.85));
    remove_->setToolTip(QStringLiteral("Remove from tray"));
    // The offsets add up to x = tileWidth - 21 and y = 0, which puts the button at the top right,
    // flush with the upper edge.
    remove_->move(tileWidth - 18 + 3 - 6, -3 + 3);
    remove_->setVisible(false);
    connect(remove_, &QAbstractButton::clicked, this, [this] {
        // Local copies, because remove() signals a changed list while it runs and the tile, with
        // its item_, may go away; the argument must not live inside the tile.
        TrayItem item = item_;
        TrayStore& tray = tray_;
        tray.remove(item);  // this tile goes with the rebuilt grid
    });
    if (item_.path)
        setToolTip(qtPath(*item_.path));
    else if (item_.text)
        setToolTip(QString::fromStdString(*item_.text));
    if (item_.kind == TrayItemKind::file && item_.path) {
        // One provider serves all tiles; it is made when the first file tile is built.
        static QFileIconProvider provider;
        icon_ = provider.icon(QFileInfo(qtPath(*item_.path)))
                    .pixmap(QSize(thumbnailSize, thumbnailSize), devicePixelRatioF());
        loadThumbnail();
    }
}

// Needs item_.path to be set, which the constructor checks before calling. The path is copied
// because the worker must not touch the tile.
void TrayTile::loadThumbnail() {
    QPointer<TrayTile> self(this);
    std::string path = *item_.path;
    // Twice the tile's thumbnail size, so the picture stays sharp on a screen with a device pixel
    // ratio of 2.
    int pixels = int(thumbnailSize * 2);
    QThreadPool::globalInstance()->start([self, path, pixels] {
        QImage image = Thumbnails::of(path, pixels);
        if (image.isNull()) return;  // the file's icon stays
        QMetaObject::invokeMethod(
            qApp,
            [self, image] {
                // The tile may have been deleted while the thumbnail was made, for example by a
                // rebuilt grid.
                if (!self) return;
                // The worker delivers a QImage and the pixmap is made here, since QPixmap belongs
                // on the GUI thread.
                self->thumbnail_ = QPixmap::fromImage(image);
                self->update();
                Q_EMIT self->thumbnailLoaded();
            },
            Qt::QueuedConnection);
    });
}

void TrayTile::drawThumbnail(QPainter& p, const QRectF& square) const {
    switch (item_.kind) {
        case TrayItemKind::file: {
            // The icon stands in until the thumbnail arrives, and for good if none can be made.
            const QPixmap& picture = thumbnail_.isNull() ? icon_ : thumbnail_;
            if (picture.isNull()) return;
            // Dividing by the pixel ratio gives the size in points, which is then fitted to the
            // square, enlarging small pictures too. A 96 x 48 picture at ratio 1 in a 40-point
            // square becomes 40 x 20 and starts 10 points below its top.
            QSizeF size =
                QSizeF(picture.size() / picture.devicePixelRatio()).scaled(square.size(), Qt::KeepAspectRatio);
            QRectF target(square.center() - QPointF(size.width() / 2, size.height() / 2), size);
            p.drawPixmap(target, picture, QRectF(picture.rect()));
            return;
        }
        case TrayItemKind::text:
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::white(0.1));
            p.drawRoundedRect(square, 8, 8);
            p.setPen(Theme::white(0.8));
            p.setFont(Symbols::font(square.width() * 0.5));
            p.drawText(square, Qt::AlignCenter, Symbols::text("text.alignleft"));
            return;
        case TrayItemKind::url:
            p.setPen(QColor::fromRgbF(0.35f, 0.65f, 1.0f));
            p.setFont(Symbols::font(square.width() - 8));
            p.drawText(square, Qt::AlignCenter, Symbols::text("link.circle.fill"));
            return;
    }
}

void TrayTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setBrush(isHovering() ? Theme::cardFillHover() : Theme::white(0.04));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    // The thumbnail and up to two centred lines of the name, 4 points apart.
    QFont font = PanelStyle::font(9.5, QFont::Medium);
    QFontMetricsF metrics(font);
    // Room for two lines is reserved even for a short name, so thumbnails sit at the same height
    // in neighbouring tiles.
    double textHeight = metrics.lineSpacing() * 2;
    double top = (height() - thumbnailSize - 4 - textHeight) / 2;
    drawThumbnail(p, QRectF((width() - thumbnailSize) / 2.0, top, thumbnailSize, thumbnailSize));
    p.setFont(font);
    p.setPen(Theme::white(0.9));
    QRectF textRect((width() - 70) / 2.0, top + thumbnailSize + 4, 70, textHeight);
    QString name = QString::fromStdString(item_.displayName());
    // Two lines at most, the second elided.
    QString first, rest = name;
    // Counts how many leading characters fit in 70 points, measuring one longer prefix each time.
    // Reaching the full length means that one line is enough.
    int fit = 0;
    while (fit < name.size() && metrics.horizontalAdvance(name.left(fit + 1)) <= 70) ++fit;
    if (fit < name.size()) {
        // Breaks at the last space at or before fit. For "Summer holiday photos.png" with fit 10
        // that is index 6, giving "Summer" and "holiday photos.png". A space exactly at fit counts
        // as well, since the text before it fits.
        int breakAt = name.lastIndexOf(QLatin1Char(' '), fit);
        // With no space, or only one at the very start, the name is cut at fit; breaking at 0
        // would leave the first line empty.
        if (breakAt <= 0) breakAt = fit;
        first = name.left(breakAt);
        rest = name.mid(breakAt).trimmed();
        // Elided in the middle, so that the end of a long name, usually the extension, stays
        // readable.
        QString second = metrics.elidedText(rest, Qt::ElideMiddle, 70);
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, first + QLatin1Char('\n') + second);
    } else {
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, name);
    }
}

void TrayTile::hoverChanged(bool hovering) {
    remove_->setVisible(hovering);
}

QMimeData* TrayTile::dragPayload() {
    return tray_.dragPayload(item_);
}

void TrayTile::mouseDoubleClickEvent(QMouseEvent* event) {
    // For a text item the store's open() copies it, so a double click is useful there too.
    if (event->button() == Qt::LeftButton) tray_.open(item_);
}

// Lists the entries that contextMenuEvent() builds, under the same conditions and in the same
// order, so a change to one needs the same change in the other. An empty string stands for a
// separator, and the submenu is flattened to one entry such as "Convert To [A, B]".
QStringList TrayTile::menuTitles() const {
    bool isFile = item_.kind == TrayItemKind::file;
    QStringList titles = {QStringLiteral("Open")};
    if (isFile) titles << QStringLiteral("Quick Look") << QStringLiteral("Show in File Manager");
    titles << (isFile ? QStringLiteral("Copy File") : QStringLiteral("Copy")) << QString() << QStringLiteral("AirDrop")
           << QStringLiteral("Share\u2026");
    if (isFile) {
        titles << (item_.isArchive() ? QStringLiteral("Extract Archive") : QStringLiteral("Compress"));
        auto targets = ConvertibleFormatInfo::targets(item_.fileExtension());
        if (!targets.empty()) {
            QStringList names;
            for (auto f : targets) names << QString::fromUtf8(ConvertibleFormatInfo::title(f).data());
            titles << QStringLiteral("Convert To [%1]").arg(names.join(QStringLiteral(", ")));
        }
    }
    titles << QString() << QStringLiteral("Remove from Tray");
    return titles;
}

void TrayTile::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    PanelMenuStyle::apply(menu);
    // The actions capture this copy and the store's pointer instead of the tile, so what they pass
    // on does not depend on the tile's own members.
    TrayItem item = item_;
    TrayStore* tray = &tray_;
    bool isFile = item.kind == TrayItemKind::file;
    menu.addAction(QStringLiteral("Open"), [tray, item] { tray->open(item); });
    if (isFile) {
        menu.addAction(QStringLiteral("Quick Look"), [tray, item] { tray->quickLook(item); });
        menu.addAction(QStringLiteral("Show in File Manager"), [tray, item] { tray->reveal(item); });
    }
    menu.addAction(isFile ? QStringLiteral("Copy File") : QStringLiteral("Copy"), [tray, item] { tray->copy(item); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("AirDrop"), [tray, item] { tray->airDrop({item}); });
    menu.addAction(QStringLiteral("Share\u2026"), [tray, item] { tray->share({item}); });
    if (isFile) {
        // An archive is offered extraction in place of compression, so the two never appear
        // together.
        if (item.isArchive())
            menu.addAction(QStringLiteral("Extract Archive"), [tray, item] { tray->extract(item); });
        else
            menu.addAction(QStringLiteral("Compress"), [tray, item] { tray->compress({item}); });
        auto targets = ConvertibleFormatInfo::targets(item.fileExtension());
        // No submenu is added when the file's extension has no formats to convert to.
        if (!targets.empty()) {
            QMenu* convert = menu.addMenu(QStringLiteral("Convert To"));
            for (auto format : targets)
                convert->addAction(QString::fromUtf8(ConvertibleFormatInfo::title(format).data()),
                                   [tray, item, format] { tray->convert(item, format); });
        }
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("Remove from Tray"), [tray, item] { tray->remove(item); });
    // Blocks in its own event loop until the menu closes, which is why the menu can live on the
    // stack.
    menu.exec(event->globalPos());
}

}  // namespace brimlet
