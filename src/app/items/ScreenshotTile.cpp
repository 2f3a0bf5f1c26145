/*
 * Paints a screenshot as a rounded card with its age below, and passes mouse and menu actions on
 * to the watcher or the tray. The picture is made on a pool thread and comes back to the tile's
 * thread in a queued call, numbered so that a late older load is dropped. Until the first picture
 * is there, a timer turns a spinner while the tile is shown. The age text moves only when the
 * owner calls refreshLabel() or reload().
 */
#include "app/items/ScreenshotTile.h"

#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include "app/items/ScreenshotWatcher.h"
#include "app/items/Thumbnails.h"
#include "app/items/TrayStore.h"
#include "app/kit/Formatters.h"
#include "app/kit/PanelMenuStyle.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Theme.h"
#include "core/items/ItemPath.h"
#include "platform/linux/ScreenshotFolderScan.h"

namespace brimlet {

namespace {

// Both values enter the height in sizeHint() and the label's place in paintEvent(): 96 + 4 + 14 =
// 114 pixels in all.
constexpr int kLabelHeight = 14;
constexpr int kSpacing = 4;

QString qtPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

// The date is read from the file at each call and not kept, so a file replaced under the same path
// shows its own age.
QString ScreenshotTile::label(const std::string& path, Date now) {
    Date created = ScreenshotFolderScan::creationDate(path).value_or(now);
    return QString::fromStdString(Formatters::relative(created, now));
}

ScreenshotTile::ScreenshotTile(std::string path, ScreenshotWatcher& screenshots, TrayStore* tray, QWidget* parent)
    : DraggableTile(parent), path_(std::move(path)), screenshots_(screenshots), tray_(tray) {
    setFixedSize(sizeHint());
    // Makes Qt repaint on entering and leaving, which the hover outline in paintEvent() needs.
    setAttribute(Qt::WA_Hover);
    setToolTip(qtPath(ItemPath::lastComponent(path_)));
    label_ = label(path_, Date::now());
    loadThumbnail();
}

void ScreenshotTile::reload() {
    refreshLabel();
    loadThumbnail();
}

// Called every second while the pane is shown. A text that changes once a minute costs one repaint
// in sixty calls.
void ScreenshotTile::refreshLabel() {
    QString now = label(path_, Date::now());
    if (now == label_) return;
    label_ = now;
    update();
}

// The spinner turns only while it can be seen: a hidden tile wakes nobody.
void ScreenshotTile::showEvent(QShowEvent*) {
    // A timer id is never 0, so 0 can stand for "not running". The test keeps a second show event
    // from starting another timer whose id would be lost.
    if (thumbnail_.isNull() && !spinnerTimer_) spinnerTimer_ = startTimer(80);
}

void ScreenshotTile::hideEvent(QHideEvent*) {
    if (spinnerTimer_) killTimer(spinnerTimer_);
    spinnerTimer_ = 0;
}

QSize ScreenshotTile::sizeHint() const {
    return {tileWidth, tileHeight + kSpacing + kLabelHeight};
}

void ScreenshotTile::loadThumbnail() {
    QPointer<ScreenshotTile> self(this);
    std::string path = path_;
    qreal scale = 2;
    // Each load takes the next number. If load 1 finishes after load 2 was started, loads_ is 2
    // and the older picture is dropped.
    int load = ++loads_;
    QThreadPool::globalInstance()->start([self, path, scale, load] {
        // Twice the size of the inner area, for sharp display on dense screens: (150 - 8) * 2 =
        // 284 by (96 - 8) * 2 = 176. The 8 is the inset of 4 on both sides in paintEvent().
        QImage image = Thumbnails::of(path, QSize(int((tileWidth - 8) * scale), int((tileHeight - 8) * scale)));
        if (image.isNull()) return;  // the spinner (or the earlier picture) stays
        QMetaObject::invokeMethod(
            self.data(),
            [self, image, load] {
                // Checked on the thread where tiles are deleted, so the tile cannot go away
                // between this test and its use.
                if (!self || load != self->loads_) return;
                self->thumbnail_ = QPixmap::fromImage(image);
                if (self->spinnerTimer_) self->killTimer(self->spinnerTimer_);
                self->spinnerTimer_ = 0;
                self->update();
                Q_EMIT self->thumbnailLoaded();
            },
            Qt::QueuedConnection);
    });
}

void ScreenshotTile::timerEvent(QTimerEvent*) {
    // Twelve steps of 80 ms make one turn in 960 ms.
    spinnerStep_ = (spinnerStep_ + 1) % 12;
    update();
}

void ScreenshotTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF picture(0, 0, tileWidth, tileHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::white(0.06));
    p.drawRoundedRect(picture, 8, 8);
    if (!thumbnail_.isNull()) {
        QRectF inner = picture.adjusted(4, 4, -4, -4);
        QSizeF size =
            QSizeF(thumbnail_.size() / thumbnail_.devicePixelRatio()).scaled(inner.size(), Qt::KeepAspectRatio);
        // The picture is fitted whole and centred, never cropped. One of 284 by 160 in the 142 by
        // 88 area becomes 142 by 80, with its top at 48 - 40 = 8. The clip then rounds the
        // picture's own corners, not the card's.
        QRectF target(inner.center() - QPointF(size.width() / 2, size.height() / 2), size);
        QPainterPath clip;
        clip.addRoundedRect(target, 6, 6);
        p.save();
        p.setClipPath(clip);
        p.drawPixmap(target, thumbnail_, QRectF(thumbnail_.rect()));
        p.restore();
    } else {
        // A small spinner: twelve spokes, the current one brightest.
        p.save();
        p.translate(picture.center());
        for (int i = 0; i < 12; ++i) {
            // The 12 is added to keep the remainder from going negative. At step 3, spoke 3 has
            // age 0 and alpha 0.70, spoke 2 has age 1 and about 0.65, and spoke 4 has age 11 and
            // about 0.20, so the tail fades behind the bright spoke.
            int age = (spinnerStep_ - i + 12) % 12;
            p.setPen(QPen(Theme::white(0.15 + 0.55 * (1.0 - age / 12.0)), 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -4), QPointF(0, -7.5));
            p.rotate(30);
        }
        p.restore();
    }
    if (isHovering()) {
        p.setPen(QPen(Theme::white(0.35), 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel inwards, so that the line, one pixel wide, covers whole pixels and is not
        // cut off at the edge.
        p.drawRoundedRect(picture.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    p.setPen(Theme::secondary());
    QFont font = PanelStyle::font(9.5, QFont::Medium);
    p.setFont(font);
    QRectF labelRect(0, tileHeight + kSpacing, tileWidth, kLabelHeight);
    p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(label_, Qt::ElideRight, tileWidth));
}

// A file that has gone gives a payload without URLs, not a null pointer.
QMimeData* ScreenshotTile::dragPayload() {
    auto* mime = new QMimeData;
    if (QFile::exists(qtPath(path_))) mime->setUrls({QUrl::fromLocalFile(qtPath(path_))});
    return mime;
}

void ScreenshotTile::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) screenshots_.open(path_);
}

// contextMenuEvent() builds its menu separately, so a new entry has to be added in both places and
// in the same order.
QStringList ScreenshotTile::menuTitles() const {
    QStringList titles = {QStringLiteral("Open"), QStringLiteral("Show in File Manager"), QStringLiteral("Copy")};
    if (tray_) titles << QStringLiteral("Add to Tray");
    titles << QString() << QStringLiteral("Move to Trash");
    return titles;
}

void ScreenshotTile::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    PanelMenuStyle::apply(menu);
    // The actions hold copies and service pointers, not the tile: moving to the trash takes this
    // tile out of the strip while its menu is still on the stack.
    std::string path = path_;
    ScreenshotWatcher* screenshots = &screenshots_;
    TrayStore* tray = tray_;
    menu.addAction(QStringLiteral("Open"), [screenshots, path] { screenshots->open(path); });
    menu.addAction(QStringLiteral("Show in File Manager"), [screenshots, path] { screenshots->reveal(path); });
    menu.addAction(QStringLiteral("Copy"), [screenshots, path] { screenshots->copy(path); });
    if (tray) menu.addAction(QStringLiteral("Add to Tray"), [tray, path] { tray->addFiles({path}); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Move to Trash"), [screenshots, path] { screenshots->trash(path); });
    menu.exec(event->globalPos());
}

}  // namespace brimlet
