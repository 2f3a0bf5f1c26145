/*
 * Shows one clipboard entry as a row and turns clicks, button presses and menu picks into calls on
 * the monitor or the row's action. An entry gets in through setEntry, used both by the constructor
 * and when a row is reused; it stores the entry first, then derives the thumbnail, the two text
 * lines, the tooltip and the pin state from it. Hover and selection are kept beside the entry and
 * change just the background and which buttons show. Symbol thumbnails and cut texts are shared
 * between rows through static caches without locks, so all of this belongs on the GUI thread.
 */
#include "app/items/ClipboardRow.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStaticText>
#include <QVBoxLayout>
#include <unordered_map>

#include "app/items/ClipboardMonitor.h"
#include "app/kit/BrimletIconButton.h"
#include "app/kit/Formatters.h"
#include "app/kit/PanelMenuStyle.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "core/items/ClipboardHistoryLogic.h"
#include "core/text/Text.h"
#include "platform/Platform.h"

namespace brimlet {

namespace {

// Side of the thumbnail in device-independent pixels; multiplied by the pixel ratio for the
// bitmap, so 60 real pixels at a ratio of 2.
constexpr int kThumb = 30;

QString qt(const std::string& s) {
    return QString::fromStdString(s);
}

// A palette, not a style sheet: style sheets cost a polish of their own per label.
void setTextColor(QWidget* label, const QColor& color) {
    // Starts from the label's own palette so that the other colour roles stay as they were;
    // WindowText is the role a label draws its text with.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The key holds both symbol and scale, as in "clipboard-thumb:link@2", so moving to a screen with
// another scale draws a new pixmap instead of stretching the old one.
QPixmap iconThumbnail(std::string_view symbol, qreal dpr) {
    // A handful of symbols at one or two scales: drawn once, then shared.
    QString key = QStringLiteral("clipboard-thumb:%1@%2")
                      .arg(QString::fromUtf8(symbol.data(), qsizetype(symbol.size())))
                      .arg(dpr);
    QPixmap pixmap;
    // The cache may drop entries when it is full; a miss simply draws the symbol again.
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    pixmap = QPixmap(QSize(kThumb, kThumb) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, and the corners outside the rounded square are not
    // painted below.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::white(0.07));
    p.drawRoundedRect(QRectF(0, 0, kThumb, kThumb), 7, 7);
    p.setPen(Theme::secondary());
    p.setFont(Symbols::font(15));
    p.drawText(QRectF(0, 0, kThumb, kThumb), Qt::AlignCenter, Symbols::text(symbol));
    // Painting has to be over before the pixmap is shared with the cache and the caller.
    p.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// What a row shows of an entry's content: its preview and its tooltip. The
// content never changes without its hash, so rows that move down the list
// for a new copy take them from here instead of cutting long texts again.
struct ShownText {
    std::string preview, tip;
};

// The reference returned is good until the next call, which may empty the map or overwrite the
// unkept result. Callers must use it at once and not store it.
const ShownText& shownText(const ClipboardEntry& entry) {
    static std::unordered_map<std::string, ShownText> kept;
    // Kind and text length are added to the hash: hash "ab", a kind of value 1 and a text of 12
    // bytes give "ab112". An entry without text counts as length 0.
    std::string key = entry.contentHash;
    key.push_back(char('0' + int(entry.kind)));
    key += std::to_string(entry.text ? entry.text->size() : 0);
    // An empty hash identifies nothing, so such an entry is never answered from the map.
    if (auto it = kept.find(key); it != kept.end() && !entry.contentHash.empty()) return it->second;
    // Everything is dropped at once instead of tracking which texts are old; rows set afterwards
    // cut theirs again.
    if (kept.size() >= 512) kept.clear();  // a screenful of rows a few times over
    ShownText shown;
    shown.preview = entry.preview();
    // Text entries get a longer tooltip than their preview, bounded so that a huge copy doesn't
    // become a huge tooltip. Other kinds repeat the preview.
    shown.tip = entry.kind == ClipboardKind::text ? Text::graphemePrefix(entry.text.value_or(""), 500) : shown.preview;
    if (entry.contentHash.empty()) {
        // Static so that a reference can still be returned without filing the text under a key
        // that other hashless entries might share.
        static ShownText unkept;
        unkept = std::move(shown);
        return unkept;
    }
    return kept.insert_or_assign(std::move(key), std::move(shown)).first->second;
}

}  // namespace

// One line of a row's text, cut with "…" to the width it is given. A label
// would lay out its whole text for its size on every change of the list;
// this one is one line high whatever it holds, and shapes its text only
// when drawn (rows below the fold never are), once per text and width.
class ClipboardRowLine : public QWidget {
public:
    ClipboardRowLine(const QFont& font, const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
        setFont(font);
        // Ignored lets the layout give any width whatever the text, so a long copy can't widen the
        // row; Fixed holds the height at the one line of sizeHint.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TranslucentBackground);
        // Copied markup such as "<b>" must appear as typed; the default format would guess and
        // might render it as rich text.
        shown_.setTextFormat(Qt::PlainText);
    }

    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        setAccessibleName(text);  // what a label would tell a screen reader
        // No widget has a negative width, so -1 forces the next paint to cut the text again.
        shownFor_ = -1;
        update();
    }
    const QString& text() const { return text_; }

    // Unlike a new text, a new font can change the line's height, so the layout is told as well.
    // The cut is dropped because the same width now holds a different number of characters.
    void setLineFont(const QFont& font) {
        if (font == this->font()) return;
        setFont(font);
        shownFor_ = -1;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override { return {40, fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        // Both the text and the width must be unchanged for the old cut to serve. Resizing needs
        // no handler of its own: the width differs at the next paint, and the text is cut then.
        if (shownFor_ != width()) {
            shown_.setText(fontMetrics().elidedText(text_, Qt::ElideRight, width()));
            shown_.prepare(QTransform(), font());
            shownFor_ = width();
        }
        QPainter p(this);
        p.setFont(font());
        p.setPen(color_);
        // Centres the line when the layout gives more height than asked: 20 high with a 16 high
        // font starts at 2.
        p.drawStaticText(QPointF(0, (height() - fontMetrics().height()) / 2.0), shown_);
    }

private:
    QColor color_;
    QString text_;
    QStaticText shown_;
    int shownFor_ = -1;  // the width shown_ was cut for
};

// Each kind that depends on outside content has a fallback: a symbol for files or images that
// yield no picture, grey for a colour that can't be parsed. Static, so it works from the entry it
// is given and not from a row's state.
QPixmap ClipboardRow::thumbnail(const ClipboardEntry& entry, ClipboardMonitor& clipboard, qreal dpr) {
    switch (entry.kind) {
        case ClipboardKind::text:
            return iconThumbnail("text.alignleft", dpr);
        case ClipboardKind::url:
            return iconThumbnail("link", dpr);
        case ClipboardKind::files: {
            // The first file stands for the whole entry, however many were copied.
            if (!entry.filePaths || entry.filePaths->empty()) return iconThumbnail("doc", dpr);
            static QFileIconProvider provider;
            // Paths are kept as raw bytes, so they are decoded as file names instead of being
            // assumed to be UTF-8.
            QIcon icon =
                provider.icon(QFileInfo(QFile::decodeName(QByteArray::fromStdString(entry.filePaths->front()))));
            QPixmap pixmap = icon.pixmap(QSize(kThumb, kThumb), dpr);
            if (pixmap.isNull()) return iconThumbnail("doc", dpr);
            return pixmap;
        }
        case ClipboardKind::image: {
            QImage image = clipboard.thumbnail(entry);
            if (image.isNull()) return iconThumbnail("photo", dpr);
            QPixmap pixmap(QSize(kThumb, kThumb) * dpr);
            pixmap.setDevicePixelRatio(dpr);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // The clip rounds the corners and also cuts off what the scaled image leaves outside
            // the square.
            QPainterPath clip;
            clip.addRoundedRect(QRectF(0, 0, kThumb, kThumb), 6, 6);
            p.setClipPath(clip);
            // Scaled to fill the square, centred.
            QSizeF size = QSizeF(image.size()).scaled(QSizeF(kThumb, kThumb), Qt::KeepAspectRatioByExpanding);
            // A 200 by 100 image is scaled to 60 by 30 and drawn from x = -15, which loses 15 on
            // the left and right and keeps the middle.
            p.drawImage(QRectF((kThumb - size.width()) / 2, (kThumb - size.height()) / 2, size.width(), size.height()),
                        image);
            return pixmap;
        }
        case ClipboardKind::color: {
            QPixmap pixmap(QSize(kThumb, kThumb) * dpr);
            pixmap.setDevicePixelRatio(dpr);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            QColor fill = Qt::gray;
            if (auto c = ClipboardHistoryLogic::colorFromHex(entry.text.value_or("")))
                fill = QColor::fromRgbF(float(c->red), float(c->green), float(c->blue), float(c->alpha));
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(0, 0, kThumb, kThumb), 6, 6);
            // The faint outline keeps dark or see-through colours visible against the panel. Inset
            // by half its width, the 1 wide line lies wholly inside the square, and the radius
            // shrinks from 6 to 5.5 to follow the fill.
            p.setPen(QPen(Theme::white(0.2), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(0.5, 0.5, kThumb - 1, kThumb - 1), 5.5, 5.5);
            return pixmap;
        }
    }
    // Reached just for a kind value outside the enum; the row then has a null pixmap.
    return {};
}

// Builds the widgets once and leaves their content to setEntry at the end, which needs all of them
// to exist.
ClipboardRow::ClipboardRow(const ClipboardEntry& entry, bool selected, std::function<void()> action,
                           ClipboardMonitor& clipboard, QWidget* parent)
    : QWidget(parent), selected_(selected), action_(std::move(action)), clipboard_(clipboard) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(10);

    thumb_ = new QLabel(this);
    thumb_->setFixedSize(kThumb, kThumb);
    row->addWidget(thumb_);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    preview_ = new ClipboardRowLine(PanelStyle::font(12, QFont::Medium), Qt::white, this);
    preview_->setMinimumWidth(40);
    column->addWidget(preview_);
    meta_ = new ClipboardRowLine(PanelStyle::font(10), Theme::tertiary(), this);
    column->addWidget(meta_);
    // The stretch gives the text column whatever width the thumbnail and the buttons shown leave
    // over.
    row->addLayout(column, 1);

    pinMark_ = new QLabel(Symbols::text("pin.fill"), this);
    pinMark_->setFont(Symbols::font(11));
    setTextColor(pinMark_, Theme::secondary());
    row->addWidget(pinMark_);
    pinButton_ = new BrimletIconButton("pin", 22, this);
    pinButton_->setTint(Qt::white);
    // The handler reads entry_ when clicked, not when connected, so a reused row pins the entry it
    // shows now. The delete button works the same way.
    connect(pinButton_, &QAbstractButton::clicked, this, [this] { clipboard_.togglePin(entry_); });
    row->addWidget(pinButton_);
    deleteButton_ = new BrimletIconButton("xmark", 22, this);
    deleteButton_->setTint(Qt::white);
    deleteButton_->setToolTip(QStringLiteral("Delete"));
    connect(deleteButton_, &QAbstractButton::clicked, this, [this] { clipboard_.remove(entry_); });
    row->addWidget(deleteButton_);
    setEntry(entry, selected);
}

void ClipboardRow::setEntry(const ClipboardEntry& entry, bool selected) {
    // Must come first: the steps below and updateHover read entry_, not the argument.
    entry_ = entry;
    selected_ = selected;
    thumb_->setPixmap(thumbnail(entry_, clipboard_, devicePixelRatioF()));
    const ShownText& texts = shownText(entry_);
    const std::string& previewText = texts.preview;
    QFont previewFont = PanelStyle::font(12, QFont::Medium);
    // Set on each call, as a reused row may go from a colour to plain text and must lose the
    // fixed-width font again.
    if (entry_.kind == ClipboardKind::color) previewFont.setFamily(QStringLiteral("DejaVu Sans Mono"));
    preview_->setLineFont(previewFont);
    preview_->setText(previewText.empty() ? QStringLiteral(" ") : qt(previewText));
    // The age is worked out here and not by a timer, so it stands still until the row is set
    // again.
    std::string meta = Formatters::relative(entry_.copiedAt, Date::now());
    if (entry_.sourceAppName) meta = *entry_.sourceAppName + " \u00B7 " + meta;
    meta_->setText(qt(meta));
    pinButton_->setSymbol(entry_.isPinned ? "pin.slash" : "pin");
    pinButton_->setToolTip(entry_.isPinned ? QStringLiteral("Unpin")
                                           : QStringLiteral("Pin (never removed automatically)"));
    setToolTip(qt(texts.tip));
    // Brings the pin mark in line with the new entry and also repaints the row, which covers a
    // changed selection. The hover state is kept, since the pointer may still be over a reused
    // row.
    updateHover();
}

void ClipboardRow::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

// Selection wins over hover, so a selected row doesn't change its fill under the pointer.
QColor ClipboardRow::fillColor() const {
    if (selected_) return Theme::white(0.14);
    if (hovering_) return Theme::white(0.08);
    return Qt::transparent;
}

void ClipboardRow::updateHover() {
    // The mark and the buttons are never shown together: a pinned row swaps its mark for the two
    // buttons while hovered.
    pinMark_->setVisible(entry_.isPinned && !hovering_);
    pinButton_->setVisible(hovering_);
    deleteButton_->setVisible(hovering_);
    update();
}

void ClipboardRow::paintEvent(QPaintEvent*) {
    QColor fill = fillColor();
    if (fill.alpha() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 9, 9);
}

void ClipboardRow::enterEvent(QEnterEvent*) {
    hovering_ = true;
    updateHover();
}

void ClipboardRow::leaveEvent(QEvent*) {
    hovering_ = false;
    updateHover();
}

void ClipboardRow::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the row cancels the click, and an empty action is allowed.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) action_();
}

// These titles also serve as the keys contextMenuEvent compares against, so a wording changed here
// must be changed there too.
QStringList ClipboardRow::menuTitles() const {
    QStringList titles = {QStringLiteral("Copy"), entry_.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin")};
    if (ClipboardHistoryLogic::linkToOpen(entry_)) titles << QStringLiteral("Open Link");
    if (entry_.kind == ClipboardKind::files && entry_.filePaths && !entry_.filePaths->empty())
        titles << QStringLiteral("Show in File Manager");
    titles << QString() << QStringLiteral("Delete");
    return titles;
}

void ClipboardRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    PanelMenuStyle::apply(menu);
    // Copies, because exec runs its own event loop: the history may change while the menu is open
    // and setEntry may give this row another entry. The pick must act on the entry the menu was
    // opened for.
    ClipboardEntry entry = entry_;
    ClipboardMonitor& clipboard = clipboard_;
    auto action = action_;
    for (const QString& title : menuTitles()) {
        if (title.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        menu.addAction(title, [title, entry, &clipboard, action] {
            if (title == QLatin1String("Copy")) {
                if (action) action();
            } else if (title == QLatin1String("Pin") || title == QLatin1String("Unpin")) {
                clipboard.togglePin(entry);
            } else if (title == QLatin1String("Open Link")) {
                if (auto link = ClipboardHistoryLogic::linkToOpen(entry)) Platform::workspace().openURL(*link);
            } else if (title == QLatin1String("Show in File Manager")) {
                // Taking the front is sound because menuTitles offers this title just for entries
                // with at least one path.
                Platform::workspace().reveal({entry.filePaths->front()});
            } else if (title == QLatin1String("Delete")) {
                clipboard.remove(entry);
            }
        });
    }
    menu.exec(event->globalPos());
}

}  // namespace brimlet
