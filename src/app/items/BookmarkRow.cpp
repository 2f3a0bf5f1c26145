/*
 * Shows one saved link and turns clicks, drags and menu choices into calls on the BookmarkStore,
 * which the row refers to but does not own. The row works from its own copy of the bookmark, taken
 * when it is built and not updated afterwards. Texts and buttons are child widgets; the avatar and
 * the hover background are painted behind them. Hover and drag handling come in through the
 * overrides of DraggableTile, whose drag state also tells a click from the end of a drag.
 */
#include "app/items/BookmarkRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdint>

#include "app/items/BookmarkStore.h"
#include "app/kit/BrimletIconButton.h"
#include "app/kit/Formatters.h"
#include "app/kit/PanelMenuStyle.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Theme.h"
#include "core/items/ParsedURL.h"

namespace brimlet {

namespace {

constexpr int kAvatar = 22;

QString css(const QColor& c) {
    return c.name(QColor::HexArgb);
}

QLabel* textLabel(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // A title with markup in it is shown as written instead of being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(PanelStyle::font(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
    // Presses and moves over the text go to the row, which handles clicks and drags.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The text's own width is ignored, so a long title is cut off instead of widening the row.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

}  // namespace

QColor BookmarkRow::color(const std::string& host) {
    uint16_t h = 0;
    // Each step keeps the low 16 bits, so the result does not depend on the platform. For "ab", 97
    // * 31 + 98 = 3105, and 3105 % 360 gives hue 225. An empty host stays at 0, which is red.
    for (char32_t scalar : QString::fromStdString(host).toUcs4()) h = static_cast<uint16_t>(h * 31u + scalar);
    return QColor::fromHsvF(static_cast<float>(h % 360) / 360.0f, 0.55f, 0.75f, 1.0f);
}

QString BookmarkRow::letter(const std::string& host) {
    QString text = QString::fromStdString(host);
    if (text.isEmpty()) return {};
    // A character outside the 16-bit range takes two QChars; cutting after the first would leave
    // half a character to draw.
    int length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(length).toUpper();
}

// contextMenuEvent reads this list by position: 0, 1 and 3 are actions and 2 is the divider.
// Changing the order here means changing the indexes there.
QStringList BookmarkRow::menuTitles() {
    return {QStringLiteral("Open"), QStringLiteral("Copy Link"), QString(), QStringLiteral("Delete")};
}

BookmarkRow::BookmarkRow(const Bookmark& bookmark, BookmarkStore& bookmarks, QWidget* parent)
    : DraggableTile(parent), bookmark_(bookmark), bookmarks_(bookmarks) {
    setAttribute(Qt::WA_Hover);
    setToolTip(QString::fromStdString(bookmark_.url));
    auto* row = new QHBoxLayout(this);
    // The left margin of 6 + 22 + 9 = 37 pixels keeps the texts clear of the avatar, which
    // paintEvent draws at x = 6 and no layout knows about.
    row->setContentsMargins(6 + kAvatar + 9, 4, 6, 4);
    row->setSpacing(9);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(textLabel(QString::fromStdString(bookmark_.title), 12, QFont::Medium, Qt::white, this));
    std::string meta = bookmark_.host() + " \u00B7 " + Formatters::relative(bookmark_.savedAt, Date::now());
    texts->addWidget(textLabel(QString::fromStdString(meta), 10, QFont::Normal, Theme::tertiary(), this));
    row->addLayout(texts, 1);

    QPointer<BookmarkRow> self(this);
    copyButton_ = new BrimletIconButton("link", 20, this);
    copyButton_->setToolTip(QStringLiteral("Copy link"));
    connect(copyButton_, &QAbstractButton::clicked, this, [this] { bookmarks_.copyLink(bookmark_); });
    deleteButton_ = new BrimletIconButton("trash", 20, this);
    deleteButton_->setToolTip(QStringLiteral("Delete"));
    connect(deleteButton_, &QAbstractButton::clicked, this, [this] {
        // The store announces the change while remove is still running, so it is given a copy that
        // does not depend on this row.
        Bookmark gone = bookmark_;
        bookmarks_.remove(gone);  // this row goes with the rebuilt list
    });
    row->addWidget(copyButton_);
    row->addWidget(deleteButton_);
    showButtons(false);
}

bool BookmarkRow::buttonsVisible() const {
    // Asks whether the buttons would show if the row did, so the answer holds even while the row
    // itself is not on screen.
    return copyButton_->isVisibleTo(this) && deleteButton_->isVisibleTo(this);
}

void BookmarkRow::showButtons(bool shown) {
    // The buttons keep their room, so the texts do not jump.
    for (BrimletIconButton* button : {copyButton_, deleteButton_}) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
        button->setVisible(shown);
    }
}

void BookmarkRow::hoverChanged(bool hovering) {
    showButtons(hovering);
}

void BookmarkRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (isHovering()) {
        p.setBrush(Theme::white(0.08));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    const std::string host = bookmark_.host();
    QRectF avatar(6, (height() - kAvatar) / 2.0, kAvatar, kAvatar);
    p.setBrush(color(host));
    p.drawEllipse(avatar);
    p.setPen(Qt::white);
    QFont font = PanelStyle::font(11, QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    p.setFont(font);
    p.drawText(avatar, Qt::AlignCenter, letter(host));
}

QMimeData* BookmarkRow::dragPayload() {
    auto* mime = new QMimeData;
    // A link that does not parse yields an empty payload, with neither a URL nor text.
    if (ParsedURL::parse(bookmark_.url)) {
        QUrl url(QString::fromStdString(bookmark_.url));
        mime->setUrls({url});
        mime->setText(QString::fromStdString(bookmark_.url));
    }
    return mime;
}

void BookmarkRow::mouseReleaseEvent(QMouseEvent* event) {
    if (drag().releaseIsClick(*event, rect())) bookmarks_.open(bookmark_);
}

void BookmarkRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    PanelMenuStyle::apply(menu);
    // The menu runs its own event loop, and Delete has the list rebuilt. The actions therefore
    // hold a copy of the bookmark and a pointer to the store, and do not use the row.
    Bookmark bookmark = bookmark_;
    BookmarkStore* store = &bookmarks_;
    const QStringList titles = menuTitles();
    menu.addAction(titles[0], [store, bookmark] { store->open(bookmark); });
    menu.addAction(titles[1], [store, bookmark] { store->copyLink(bookmark); });
    menu.addSeparator();
    menu.addAction(titles[3], [store, bookmark] { store->remove(bookmark); });
    menu.exec(event->globalPos());
}

}  // namespace brimlet
