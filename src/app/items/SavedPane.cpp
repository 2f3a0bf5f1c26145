/*
 * Builds both pages of the Saved tab once, then refills them from the bookmark store and the
 * screenshot watcher when either list changes. After a refill, updateHeader derives the lit
 * segment, the counts, the hint and the folder button from the mode and the services, so none of
 * these is kept as separate state. The mode picks a page in an outer stack, and each page is a
 * stack of its own with the content first and an empty state second. The age labels tick only
 * between a show and a hide event.
 */
#include "app/items/SavedPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/items/BookmarkRow.h"
#include "app/items/BookmarkStore.h"
#include "app/items/ScreenshotTile.h"
#include "app/items/ScreenshotWatcher.h"
#include "app/kit/EmptyPaneView.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {

// HexArgb keeps the alpha in the text, as #AARRGGBB; the default form of name() drops it, and a
// translucent theme colour would turn opaque in the style sheet.
QString css(const QColor& c) {
    return c.name(QColor::HexArgb);
}

QString modeTitle(SavedPaneMode mode) {
    return mode == SavedPaneMode::bookmarks ? QStringLiteral("Bookmarks") : QStringLiteral("Screenshots");
}

// One segment of the mode switch: the title and its count, on a capsule
// that is lit for the current mode.
class ModeButton : public QAbstractButton {
public:
    ModeButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        // A click on the switch must not take the keyboard focus from the widget that has it.
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setCurrent(bool current) {
        current_ = current;
        update();
    }
    // The count is part of the width in sizeHint(), so the layout has to be told as well;
    // setCurrent() changes only colours and gets by with a repaint.
    void setCount(const QString& count) {
        count_ = count;
        updateGeometry();
        update();
    }
    const QString& count() const { return count_; }
    // Nine pixels of padding on each side, and a gap of 4 only when there is a count. A title 60
    // wide with a count 7 wide gives 60 + 4 + 7 + 18 = 89; without the count it is 78.
    QSize sizeHint() const override {
        int w = QFontMetrics(titleFont()).horizontalAdvance(text());
        if (!count_.isEmpty()) w += 4 + QFontMetrics(countFont()).horizontalAdvance(count_);
        return {w + 18, QFontMetrics(titleFont()).height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QRectF r(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::white(current_ ? 0.16 : 0));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setFont(titleFont());
        p.setPen(current_ ? QColor(Qt::white) : Theme::secondary());
        int titleWidth = QFontMetrics(titleFont()).horizontalAdvance(text());
        // The 9 is half of the 18 that sizeHint() adds; change the two together or the text sits
        // off centre.
        QRectF titleRect(9, 0, titleWidth, r.height());
        p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, text());
        if (count_.isEmpty()) return;
        p.setFont(countFont());
        p.setPen(Theme::secondary());
        // QRectF::right() is the true edge, x plus width. For the title of 60 it is 69, so the
        // count starts at 73 and has 89 - 73 = 16 pixels: 7 for itself and 9 of padding.
        p.drawText(QRectF(titleRect.right() + 4, 0, r.width() - titleRect.right() - 4, r.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, count_);
    }

private:
    static QFont titleFont() { return PanelStyle::font(11.5, QFont::DemiBold); }
    static QFont countFont() { return PanelStyle::font(9.5, QFont::Bold); }
    bool current_ = false;
    QString count_;
};

// The capsule behind the mode switch.
class ModeSwitch : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PanelStyle::drawCard(p, QRectF(rect()), height() / 2.0);
    }
};

// A strip that scrolls sideways also under a plain mouse wheel.
class SidewaysScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    // The axis with the larger movement wins, so a plain wheel, which reports only y, scrolls
    // sideways too. A usual notch of 120 moves the strip by 60 pixels, to the left when the wheel
    // turns up. The scroll bar clamps the value at both ends, and accepting the event there as
    // well keeps it from scrolling a parent.
    void wheelEvent(QWheelEvent* event) override {
        QPoint delta = event->angleDelta();
        int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        event->accept();
    }
};

// The new area takes ownership of the content. Hidden scroll bars still keep their range and
// value, so the wheel goes on working; the sideways flag changes only how the wheel is read.
QScrollArea* bareScrollArea(QWidget* content, QWidget* parent, bool sideways = false) {
    QScrollArea* scroll = sideways ? new SidewaysScrollArea(parent) : new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget() turns the fill on, and a fill of the transparent brush
    // would leave the previous tab's pixels behind.
    content->setAutoFillBackground(false);
    return scroll;
}

// Removes the layout's widgets later: a row may be the one whose menu or
// button caused the change, still on the stack.
void clearLater(QLayout* layout) {
    // takeAt() hands the item over without touching its widget, so both have to be disposed of
    // here. Hiding at once keeps the old widgets from showing among the new ones until the event
    // loop deletes them.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

}  // namespace

SavedPaneMode SavedPane::storedMode(const Preferences& prefs) {
    auto value = prefs.defaults().object(modeKey);
    // A missing value, one of another type or an unknown word all end in bookmarks. The word has
    // to match what setMode() writes.
    if (value && value->isString() && *value->asString() == "screenshots") return SavedPaneMode::screenshots;
    return SavedPaneMode::bookmarks;
}

// The widgets come first, then the connections, then a first fill, because the rebuild methods use
// the layouts and stacks made here. The stored mode is only read, so building the pane writes
// nothing to the defaults.
SavedPane::SavedPane(BookmarkStore& bookmarks, ScreenshotWatcher& screenshots, Preferences& prefs, TrayStore* tray,
                     QWidget* parent)
    : QWidget(parent),
      bookmarks_(bookmarks),
      screenshots_(screenshots),
      prefs_(prefs),
      tray_(tray),
      mode_(storedMode(prefs)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* modeSwitch = new ModeSwitch(this);
    auto* switchRow = new QHBoxLayout(modeSwitch);
    switchRow->setContentsMargins(2, 2, 2, 2);
    switchRow->setSpacing(2);
    // This order is relied on elsewhere: updateHeader() takes button 0 for bookmarks and button 1
    // for screenshots, and the pages below are added in the same order.
    for (SavedPaneMode mode : {SavedPaneMode::bookmarks, SavedPaneMode::screenshots}) {
        auto* button = new ModeButton(modeTitle(mode), modeSwitch);
        connect(button, &QAbstractButton::clicked, this, [this, mode] { setMode(mode); });
        switchRow->addWidget(button);
        modeButtons_.push_back(button);
    }
    header->addWidget(modeSwitch);
    header->addStretch(1);

    hint_ = new QLabel(this);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setFont(PanelStyle::font(10.5));
    hint_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(Theme::tertiary())));
    hint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(hint_);
    openFolder_ = new PillButton(QStringLiteral("Open Folder"), this);
    openFolder_->setTint(Qt::white);
    openFolder_->setIcon(Symbols::icon("folder", Qt::white));
    openFolder_->setIconSize(QSize(13, 13));
    openFolder_->setFocusPolicy(Qt::NoFocus);
    connect(openFolder_, &QAbstractButton::clicked, this, [this] { screenshots_.openFolder(); });
    header->addWidget(openFolder_);
    column->addLayout(header);

    pages_ = new QStackedWidget(this);
    // Bookmarks.
    bookmarkPage_ = new QStackedWidget(pages_);
    bookmarkRows_ = new QWidget;
    bookmarkColumn_ = new QVBoxLayout(bookmarkRows_);
    bookmarkColumn_->setContentsMargins(0, 0, 0, 0);
    bookmarkColumn_->setSpacing(2);
    // The stretch keeps a short list at the top instead of spreading it over the height. It sits
    // in an outer holder because clearLater() empties the whole of bookmarkColumn_ and would take
    // the stretch with it.
    auto* rowsHolder = new QWidget;
    auto* rowsColumn = new QVBoxLayout(rowsHolder);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->addWidget(bookmarkRows_);
    rowsColumn->addStretch(1);
    bookmarkPage_->addWidget(bareScrollArea(rowsHolder, bookmarkPage_));
    pages_->addWidget(bookmarkPage_);
    // Screenshots.
    screenshotPage_ = new QStackedWidget(pages_);
    // The strip is as wide as its tiles and scrolls sideways.
    screenshotTiles_ = new QWidget;
    screenshotRow_ = new QHBoxLayout(screenshotTiles_);
    screenshotRow_->setContentsMargins(0, 2, 0, 2);
    screenshotRow_->setSpacing(10);
    // The tiles' widget always takes the size its layout asks for, so it grows and shrinks with
    // the strip. bareScrollArea() made the area resizable, which would fit the widget to the
    // viewport instead, hence the switch back below.
    screenshotRow_->setSizeConstraint(QLayout::SetFixedSize);
    screenshotStrip_ = bareScrollArea(screenshotTiles_, screenshotPage_, true);
    screenshotStrip_->setWidgetResizable(false);
    screenshotPage_->addWidget(screenshotStrip_);
    // This empty state never changes, so it stays at index 1 for good. The one for bookmarks
    // depends on the shortcut and on availability, and rebuildBookmarks() makes it anew.
    screenshotPage_->addWidget(new EmptyPaneView("camera.viewfinder", QStringLiteral("No screenshots"),
                                                 QStringLiteral("Press Print Screen. New ones show up here to drag "
                                                                "into any app."),
                                                 screenshotPage_));
    pages_->addWidget(screenshotPage_);
    column->addWidget(pages_, 1);

    connect(&bookmarks_, &BookmarkStore::itemsChanged, this, [this] {
        rebuildBookmarks();
        updateHeader();
    });
    connect(&bookmarks_, &BookmarkStore::availabilityChanged, this, [this] {
        rebuildBookmarks();
        updateHeader();
    });
    connect(&screenshots_, &ScreenshotWatcher::shotsChanged, this, [this] {
        rebuildScreenshots();
        updateHeader();
    });
    // The list itself is unchanged here, so only the tile with this path loads its picture again
    // and the strip keeps its tiles and scroll position.
    connect(&screenshots_, &ScreenshotWatcher::shotRewritten, this, [this](const QString& path) {
        for (ScreenshotTile* tile : screenshotTiles())
            if (tile->path() == path.toStdString()) tile->reload();
    });
    // "N sec. ago" moves on while it is shown, and only then.
    labelTimer_.setInterval(1000);
    connect(&labelTimer_, &QTimer::timeout, this, [this] {
        for (ScreenshotTile* tile : screenshotTiles()) tile->refreshLabel();
    });
    QPointer<SavedPane> self(this);
    // The new value passed in is ignored. A zero timer runs after the preference has finished its
    // change, and hotkeyBookmark() then returns the new combination; read at once, the hint would
    // still name the old one. The guarded pointer covers a pane that is deleted in between.
    hotkeySubscription_ = prefs_.hotkeyBookmarkChanged().subscribe([self](const std::optional<KeyCombo>&) {
        // The signal comes before the value is stored.
        QTimer::singleShot(0, self, [self] {
            if (!self) return;
            self->rebuildBookmarks();
            self->updateHeader();
        });
    });
    // The services may already hold items from before the connections were made, and no signal
    // will come for those.
    rebuildBookmarks();
    rebuildScreenshots();
    updateHeader();
}

SavedPane::~SavedPane() = default;

// Both pages are kept filled whatever the mode, so a switch needs no rebuild: it stores the choice
// and lets updateHeader() turn the page.
void SavedPane::setMode(SavedPaneMode mode) {
    mode_ = mode;
    prefs_.defaults().set(modeKey,
                          JSONValue(std::string(mode == SavedPaneMode::screenshots ? "screenshots" : "bookmarks")));
    updateHeader();
}

void SavedPane::updateHeader() {
    for (size_t i = 0; i < modeButtons_.size(); ++i) {
        // The cast holds because the constructor puts nothing but ModeButton objects in this list.
        // The header knows them as plain widgets, since their class is local to this file.
        auto* button = static_cast<ModeButton*>(modeButtons_[i]);
        SavedPaneMode mode = i == 0 ? SavedPaneMode::bookmarks : SavedPaneMode::screenshots;
        button->setCurrent(mode == mode_);
        button->setCount(countText(mode));
    }
    pages_->setCurrentIndex(mode_ == SavedPaneMode::bookmarks ? 0 : 1);
    QString hint = hintText();
    hint_->setText(hint);
    hint_->setToolTip(bookmarks_.unavailableReason() ? QString::fromStdString(*bookmarks_.unavailableReason())
                                                     : QString());
    // An empty label is hidden, not just blank, so that it takes no spacing in the header row. The
    // folder button belongs to the other mode, so the two are never shown together.
    hint_->setVisible(mode_ == SavedPaneMode::bookmarks && !hint.isEmpty());
    openFolder_->setVisible(mode_ == SavedPaneMode::screenshots);
}

// Zero becomes an empty string, for which ModeButton leaves out both the number and its gap.
QString SavedPane::countText(SavedPaneMode mode) const {
    size_t count = mode == SavedPaneMode::bookmarks ? bookmarks_.items().size() : screenshots_.shots().size();
    return count > 0 ? QString::number(count) : QString();
}

// Availability is tested before the shortcut, so a user without a shortcut still learns that
// saving is impossible. When saving works and no shortcut is set, there is no hint in the header;
// the empty page offers the shortcut instead.
QString SavedPane::hintText() const {
    if (mode_ != SavedPaneMode::bookmarks) return {};
    auto combo = prefs_.hotkeyBookmark();
    if (!bookmarks_.canSaveFrontmostPage())
        return combo ? QString::fromStdString(combo->displayString()) +
                           QStringLiteral(" is unavailable: browsers don't share their page yet")
                     : QStringLiteral("Saving the page in front is unavailable here");
    if (!combo) return {};
    return QString::fromStdString(combo->displayString()) + QStringLiteral(" saves the page in front");
}

// Rows are not reused: each call drops them all and builds one for each bookmark, or builds the
// empty state when there is none. It is safe to call from a row's own handler, since the old
// widgets are deleted later.
void SavedPane::rebuildBookmarks() {
    clearLater(bookmarkColumn_);
    // removeWidget() takes the page off the stack but does not delete it. The deletion is put off
    // because a button on this very page may have caused the change. The pointer is cleared at
    // once, as other methods read it as the sign that an empty state exists.
    if (bookmarkEmpty_) {
        bookmarkPage_->removeWidget(bookmarkEmpty_);
        bookmarkEmpty_->hide();
        bookmarkEmpty_->deleteLater();
        bookmarkEmpty_ = nullptr;
    }
    if (!bookmarks_.items().empty()) {
        for (const Bookmark& bookmark : bookmarks_.items())
            bookmarkColumn_->addWidget(new BookmarkRow(bookmark, bookmarks_, bookmarkRows_));
        bookmarkPage_->setCurrentIndex(0);
        return;
    }
    // The empty state: how to save one, and the shortcut to turn on.
    auto combo = prefs_.hotkeyBookmark();
    // A reason for being unavailable beats the shortcut text: telling the user to press keys that
    // cannot work would mislead.
    std::optional<std::string> unavailable = bookmarks_.unavailableReason();
    QString message;
    if (unavailable)
        message = QString::fromStdString(*unavailable);
    else if (combo)
        message = QStringLiteral("Press ") + QString::fromStdString(combo->displayString()) +
                  QStringLiteral(" in Firefox, Chrome, Chromium, Brave or Edge to save the page.");
    else
        message = QStringLiteral(
            "Turn on the shortcut, then press it in Firefox, Chrome, Chromium, Brave or Edge to "
            "save the page.");
    bookmarkEmpty_ = new QWidget;
    auto* empty = new QVBoxLayout(bookmarkEmpty_);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(8);
    auto* view = new EmptyPaneView("bookmark", QStringLiteral("No bookmarks yet"), message, bookmarkEmpty_);
    view->setObjectName(QStringLiteral("emptyBookmarks"));
    empty->addWidget(view, 1);
    // At most one button is offered. The shortcut comes first, but only where no reason stands
    // against saving; otherwise the store decides whether reading can be turned on. With a
    // shortcut set and nothing to turn on, the message stands alone.
    if (!combo && !unavailable) {
        auto* use = new PillButton(QStringLiteral("Use \u2325B"), bookmarkEmpty_);
        use->setObjectName(QStringLiteral("useShortcut"));
        use->setTint(Qt::white);
        use->setProminent(true);
        // No rebuild is asked for here: the constructor's subscription to this preference does it
        // from the event loop, after the click has been handled, and the button goes away with the
        // old page.
        connect(use, &QAbstractButton::clicked, this, [this] { prefs_.setHotkeyBookmark(KeyCombo{11, 0x800, "B"}); });
        empty->addWidget(use, 0, Qt::AlignHCenter);
        // This stretch has the same factor as the view above, so the spare height is shared
        // between them and the button stays near the middle, not at the bottom edge.
        empty->addStretch(1);
    } else if (bookmarks_.canTurnOnReading()) {
        auto* turnOn = new PillButton(QStringLiteral("Turn on accessibility for browsers\u2026"), bookmarkEmpty_);
        turnOn->setObjectName(QStringLiteral("turnOnReading"));
        turnOn->setTint(Qt::white);
        turnOn->setProminent(true);
        connect(turnOn, &QAbstractButton::clicked, this, [this] { bookmarks_.turnOnReading(); });
        empty->addWidget(turnOn, 0, Qt::AlignHCenter);
        empty->addStretch(1);
    }
    bookmarkPage_->addWidget(bookmarkEmpty_);
    bookmarkPage_->setCurrentWidget(bookmarkEmpty_);
}

// Index 0 is the strip and index 1 the fixed empty state. The tray pointer may be null, in which
// case the tiles leave out their tray entry.
void SavedPane::rebuildScreenshots() {
    clearLater(screenshotRow_);
    for (const std::string& path : screenshots_.shots())
        screenshotRow_->addWidget(new ScreenshotTile(path, screenshots_, tray_, screenshotTiles_));
    screenshotPage_->setCurrentIndex(screenshots_.shots().empty() ? 1 : 0);
}

// Walks the layout and not the child widgets: rows that clearLater() has taken out remain children
// until they are deleted, and would be counted twice.
std::vector<BookmarkRow*> SavedPane::bookmarkRows() const {
    std::vector<BookmarkRow*> rows;
    for (int i = 0; i < bookmarkColumn_->count(); ++i)
        if (auto* row = qobject_cast<BookmarkRow*>(bookmarkColumn_->itemAt(i)->widget())) rows.push_back(row);
    return rows;
}

// The timer and the rewrite handler use this list too, so tiles waiting for deletion are no longer
// refreshed or reloaded.
std::vector<ScreenshotTile*> SavedPane::screenshotTiles() const {
    std::vector<ScreenshotTile*> tiles;
    for (int i = 0; i < screenshotRow_->count(); ++i)
        if (auto* tile = qobject_cast<ScreenshotTile*>(screenshotRow_->itemAt(i)->widget())) tiles.push_back(tile);
    return tiles;
}

bool SavedPane::isUseShortcutShown() const {
    return bookmarkEmpty_ && bookmarkEmpty_->findChild<PillButton*>(QStringLiteral("useShortcut"));
}

bool SavedPane::isEmptyStateShown() const {
    QStackedWidget* page = mode_ == SavedPaneMode::bookmarks ? bookmarkPage_ : screenshotPage_;
    // The extra null test keeps a null current widget from matching a null bookmarkEmpty_ and
    // passing for an empty state.
    return mode_ == SavedPaneMode::bookmarks ? page->currentWidget() == bookmarkEmpty_ && bookmarkEmpty_
                                             : page->currentIndex() == 1;
}

// Takes the text of the last label found under the empty page, so the result depends on the order
// of the labels inside EmptyPaneView. While rows are shown there is no such page and the text is
// empty.
QString SavedPane::emptyMessage() const {
    if (!bookmarkEmpty_) return {};
    auto labels = bookmarkEmpty_->findChildren<QLabel*>();
    return labels.isEmpty() ? QString() : labels.back()->text();
}

// The labels stood still while the pane was hidden, and the first tick is a second away, so they
// are brought up to date before the timer starts.
void SavedPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    for (ScreenshotTile* tile : screenshotTiles()) tile->refreshLabel();
    labelTimer_.start();
}

void SavedPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    labelTimer_.stop();
}

}  // namespace brimlet
