/*
 * Draws the tray and keeps it in step with its store: a card with tiles in two rows or a drop
 * hint, and beside it a drop zone and three action buttons. Clicks and drops on the side column go
 * to TrayStore, and the pane changes only when the store signals back. A change of items runs
 * rebuild, which makes the tiles anew and ends in updateChrome; busy messages, drag state, accent
 * and size changes run updateChrome alone. The custom widgets store little themselves and read the
 * view model, store and preferences as they paint, so they need an update call to show a change.
 */
#include "app/items/TrayPane.h"

#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/items/TrayStore.h"
#include "app/items/TrayTile.h"
#include "app/kit/BrimletIconButton.h"
#include "app/kit/CopyDrop.h"
#include "app/kit/ItemProviderLoader.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "core/panel/BrimletViewModel.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {

// Two rows with the full gap need 2 * 78 + 8 = 164 pixels; updateChrome narrows the gap below
// that.
constexpr int kRowHeight = 78, kRowSpacing = 8;

// Qt measures dash lengths in pen widths, so pixel lengths are divided by the width: 6 on at width
// 1.5 is passed as 4. The width must not be zero.
QPen dashedPen(const QColor& color, double width, double on, double off) {
    QPen pen(color, width);
    pen.setDashPattern({on / width, off / width});
    pen.setMiterLimit(10);
    return pen;
}

// The items card: its fill and dashed border follow the drag and the items.
class TrayCard : public QWidget {
public:
    TrayCard(BrimletViewModel& vm, TrayStore& tray, Preferences& prefs, QWidget* parent)
        : QWidget(parent), vm_(vm), tray_(tray), prefs_(prefs) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor accent = PanelStyle::accent(prefs_);
        bool targeted = vm_.isDropTargeted();
        // Inset by half the 1.5 pen width, so the border's outer half is not cut off at the
        // widget's edge.
        QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QColor fill = targeted ? accent : Theme::cardFill();
        if (targeted) fill.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, Theme::cardRadius, Theme::cardRadius);
        // With items in the tray and no drag the border is fully transparent, and painting stops
        // at the alpha check below.
        QColor border = Theme::white(tray_.items().empty() ? 0.18 : 0);
        if (targeted) {
            border = accent;
            border.setAlphaF(0.8f);
        }
        if (border.alpha() == 0) return;
        p.setPen(dashedPen(border, 1.5, 6, 5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, Theme::cardRadius, Theme::cardRadius);
    }

private:
    BrimletViewModel& vm_;
    TrayStore& tray_;
    Preferences& prefs_;
};

// The hint shown in place of the tiles while the tray is empty. Its symbol and title take the
// accent colour during a drag; the caption stays the same.
class TrayEmptyState : public QWidget {
public:
    TrayEmptyState(BrimletViewModel& vm, Preferences& prefs, QWidget* parent)
        : QWidget(parent), vm_(vm), prefs_(prefs) {
        // Mouse events pass through to the card underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        QColor color = vm_.isDropTargeted() ? PanelStyle::accent(prefs_) : Theme::secondary();
        QFont title = PanelStyle::font(12, QFont::DemiBold), caption = PanelStyle::font(10.5);
        double symbolHeight = 28, titleHeight = QFontMetricsF(title).height(),
               captionHeight = QFontMetricsF(caption).height();
        // The heights of symbol, title and caption with two gaps of 6; half of what remains of the
        // widget's height goes above, which centres the block.
        double total = symbolHeight + 6 + titleHeight + 6 + captionHeight;
        double y = (height() - total) / 2;
        p.setPen(color);
        p.setFont(Symbols::font(28));
        p.drawText(QRectF(0, y, width(), symbolHeight), Qt::AlignCenter, Symbols::text("tray.and.arrow.down.fill"));
        y += symbolHeight + 6;
        p.setFont(title);
        p.drawText(QRectF(0, y, width(), titleHeight), Qt::AlignCenter,
                   QStringLiteral("Drop files, links or text here"));
        y += titleHeight + 6;
        p.setFont(caption);
        p.setPen(Theme::tertiary());
        p.drawText(QRectF(0, y, width(), captionHeight), Qt::AlignCenter,
                   QStringLiteral("They stay in the brimlet until you drag them out."));
    }

private:
    BrimletViewModel& vm_;
    Preferences& prefs_;
};

// The busy capsule: a spinner and the store's message on black.
class BusyCapsule : public QWidget {
public:
    explicit BusyCapsule(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        spin_.setInterval(60);
        QObject::connect(&spin_, &QTimer::timeout, this, [this] {
            // A step of 30 degrees each 60 ms makes a full turn in 12 steps, about 0.7 seconds.
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }
    // Fits the capsule to the text and runs the spinner only while there is a message, so an idle
    // capsule causes no repaints. The owner has to position it afterwards, because the size may
    // have changed.
    void setMessage(const QString& message) {
        message_ = message;
        QFontMetricsF metrics(PanelStyle::font(12, QFont::Medium));
        // Width is margin 12, spinner 14, gap 8, text and margin 12; the extra 1 makes up for the
        // fraction that int() cuts off. paintEvent uses the same numbers, so they have to change
        // together.
        resize(int(12 + 14 + 8 + metrics.horizontalAdvance(message_) + 12 + 1), int(8 + metrics.height() + 8));
        if (message_.isEmpty())
            spin_.stop();
        else
            spin_.start();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.85f));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        QRectF spinner(12, (height() - 14) / 2.0, 14, 14);
        p.setPen(QPen(Theme::white(0.25), 2));
        p.drawEllipse(spinner.adjusted(1, 1, -1, -1));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc takes sixteenths of a degree and counts counter-clockwise, so the negated angle
        // turns the quarter arc clockwise.
        p.drawArc(spinner.adjusted(1, 1, -1, -1), -angle_ * 16, 90 * 16);
        p.setPen(Qt::white);
        p.setFont(PanelStyle::font(12, QFont::Medium));
        p.drawText(QRectF(12 + 14 + 8, 0, width() - 12 - 14 - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, message_);
    }

private:
    QString message_;
    QTimer spin_;
    int angle_ = 0;
};

// The AirDrop zone. This desktop has no AirDrop service: a click or a drop
// takes the no-service path of the store.
class AirDropZone : public QWidget {
public:
    AirDropZone(TrayStore& tray, Preferences& prefs, QWidget* parent) : QWidget(parent), tray_(tray), prefs_(prefs) {
        setAcceptDrops(true);
        setToolTip(QStringLiteral("AirDrop is not available on this system"));
    }
    bool isTargeted() const { return targeted_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor accent = PanelStyle::accent(prefs_);
        // Half of the 1.2 pen width, to keep the dashed border inside the widget.
        QRectF r = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
        QColor fill = targeted_ ? accent : Theme::cardFill();
        if (targeted_) fill.setAlphaF(0.18f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, Theme::cardRadius, Theme::cardRadius);
        p.setPen(dashedPen(targeted_ ? accent : Theme::white(0.14), 1.2, 5, 4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, Theme::cardRadius, Theme::cardRadius);
        QColor label = targeted_ ? accent : QColor(Qt::white);
        QFont title = PanelStyle::font(12, QFont::DemiBold), caption = PanelStyle::font(9.5);
        double th = QFontMetricsF(title).height(), ch = QFontMetricsF(caption).height();
        double y = (height() - (26 + 6 + th + 6 + ch)) / 2;
        p.setPen(label);
        p.setFont(Symbols::font(26));
        p.drawText(QRectF(0, y, width(), 26), Qt::AlignCenter, Symbols::text("dot.radiowaves.left.and.right"));
        y += 26 + 6;
        p.setFont(title);
        p.drawText(QRectF(0, y, width(), th), Qt::AlignCenter, QStringLiteral("AirDrop"));
        y += th + 6;
        p.setFont(caption);
        p.setPen(Theme::tertiary());
        p.drawText(QRectF(0, y, width(), ch), Qt::AlignCenter,
                   tray_.items().empty() ? QStringLiteral("Drop here to send") : QStringLiteral("Click to send all"));
    }
    // A click hands over the store's whole list as it stands at that moment.
    void mouseReleaseEvent(QMouseEvent*) override { tray_.airDrop(tray_.items()); }
    void dragEnterEvent(QDragEnterEvent* event) override {
        // The highlight appears only when the drag carries usable items and can be taken as a
        // copy; otherwise the zone stays unlit.
        if (!ItemProviderLoader::carriesItems(event->mimeData()) || !CopyDrop::acceptAsCopy(*event)) return;
        targeted_ = true;
        update();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { CopyDrop::acceptAsCopy(*event); }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        targeted_ = false;
        update();
    }
    void dropEvent(QDropEvent* event) override {
        // Qt sends no leave event when a drag ends in a drop, so the highlight is cleared here
        // too, before the checks that may return early.
        targeted_ = false;
        update();
        if (!ItemProviderLoader::carriesItems(event->mimeData()) || !CopyDrop::acceptAsCopy(*event)) return;
        // What is dropped here is sent, never kept in the tray.
        tray_.airDrop(*event->mimeData());
    }

private:
    TrayStore& tray_;
    Preferences& prefs_;
    bool targeted_ = false;
};

}  // namespace

// Builds the widgets once; later changes only refill the grid or restyle what is here. The card
// takes all spare width beside the side column, which is fixed at 118 pixels.
TrayPane::TrayPane(BrimletViewModel& vm, TrayStore& tray, Preferences& prefs, QWidget* parent)
    : QWidget(parent), vm_(vm), tray_(tray), prefs_(prefs) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    card_ = new TrayCard(vm_, tray_, prefs_, this);
    auto* cardLayout = new QGridLayout(card_);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    empty_ = new TrayEmptyState(vm_, prefs_, card_);
    // The hint and the scroll area share cell (0, 0) of the card; updateChrome shows one and hides
    // the other.
    cardLayout->addWidget(empty_, 0, 0);
    scroll_ = new QScrollArea(card_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    gridHost_ = new QWidget;
    gridHost_->setAutoFillBackground(false);
    grid_ = new QGridLayout(gridHost_);
    grid_->setContentsMargins(6, 0, 6, 0);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(kRowSpacing);
    // Keeps a few tiles together at the left instead of spreading them over the width of the card.
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    scroll_->setWidget(gridHost_);
    gridHost_->setAutoFillBackground(false);  // setWidget turned it on
    cardLayout->addWidget(scroll_, 0, 0);
    // Left out of the layout so that it can float over the tiles; updateChrome centres it by hand.
    busy_ = new BusyCapsule(card_);
    row->addWidget(card_, 1);

    auto* side = new QWidget(this);
    side->setFixedWidth(118);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(8);
    airDrop_ = new AirDropZone(tray_, prefs_, side);
    sideColumn->addWidget(airDrop_, 1);
    buttons_ = new QWidget(side);
    auto* buttonRow = new QHBoxLayout(buttons_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(4);
    // The actions ask the store for its items when clicked, not now, so they work on the list of
    // that moment.
    struct Button {
        const char* symbol;
        const char* help;
        std::function<void()> action;
    } buttons[] = {
        {"square.and.arrow.up", "Share all", [this] { tray_.share(tray_.items()); }},
        {"doc.zipper", "Compress all files into a zip", [this] { tray_.compress(tray_.items()); }},
        {"trash", "Clear the tray", [this] { tray_.clear(); }},
    };
    buttonRow->addStretch(1);
    for (auto& b : buttons) {
        auto* button = new BrimletIconButton(b.symbol, 28, buttons_);
        button->setTint(Qt::white);
        button->setToolTip(QString::fromUtf8(b.help));
        connect(button, &QAbstractButton::clicked, this, b.action);
        buttonRow->addWidget(button);
    }
    buttonRow->addStretch(1);
    sideColumn->addWidget(buttons_);
    row->addWidget(side);

    connect(&tray_, &TrayStore::itemsChanged, this, [this] { rebuild(); });
    connect(&tray_, &TrayStore::busyMessageChanged, this, [this] { updateChrome(); });
    // The subscriptions below are not Qt connections with this pane as context, so their callbacks
    // check through the guarded pointer that it still exists.
    QPointer<TrayPane> self(this);
    dropTargetedSubscription_ = vm_.dropTargetedChanged().subscribe([self](const bool&) {
        if (self) self->updateChrome();
    });
    accentSubscription_ = prefs_.accentChanged().subscribe([self](const AccentChoice&) {
        // Runs on the next turn of the event loop, once the accent notification has returned; the
        // inner check covers a pane deleted in between.
        QTimer::singleShot(0, self, [self] {
            if (self) self->updateChrome();
        });
    });
    // Has to come last: it ends in updateChrome, which uses the card, hint, scroll area, buttons,
    // capsule and drop zone created above.
    rebuild();
}

// The tiles in the order they were added, which is the order of the store's items. The pointers
// hold only until the next rebuild, which deletes the tiles.
std::vector<TrayTile*> TrayPane::tiles() const {
    std::vector<TrayTile*> out;
    for (int i = 0; i < grid_->count(); ++i)
        if (auto* tile = qobject_cast<TrayTile*>(grid_->itemAt(i)->widget())) out.push_back(tile);
    return out;
}

// Row and column of the tile, or (-1, -1) when it is not in the grid.
std::pair<int, int> TrayPane::gridPosition(const TrayTile* tile) const {
    int index = grid_->indexOf(tile);
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    if (index >= 0) grid_->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return {row, column};
}

bool TrayPane::buttonsEnabled() const {
    return buttons_->isEnabled();
}

bool TrayPane::isBusyShown() const {
    // Asks for the capsule's own hidden flag; isVisible would also be false whenever the pane or
    // its window is not shown.
    return !busy_->isHidden();
}

bool TrayPane::airDropTargeted() const {
    // The cast holds because the constructor puts an AirDropZone, and nothing else, in airDrop_.
    return static_cast<AirDropZone*>(airDrop_)->isTargeted();
}

// Both the gap between the rows and the capsule's centre depend on the size, so they are worked
// out again.
void TrayPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateChrome();
}

// Throws away all tiles and makes new ones from the store's list, so nothing kept in a tile
// outlasts a change of items.
void TrayPane::rebuild() {
    while (QLayoutItem* item = grid_->takeAt(0)) {
        // takeAt gives up the layout item but leaves its widget alive under gridHost_, so both are
        // deleted.
        delete item->widget();
        delete item;
    }
    // The index splits into row i % 2 and column i / 2: items 0 and 1 fill the first column, item
    // 2 starts the second at row 0, column 1.
    const auto& items = tray_.items();
    // Columns fill from top to bottom, left to right.
    for (size_t i = 0; i < items.size(); ++i)
        grid_->addWidget(new TrayTile(items[i], tray_, gridHost_), int(i % 2), int(i / 2), Qt::AlignCenter);
    // Both rows keep their height even when empty, so a single tile sits in the upper row and does
    // not move when a second arrives.
    for (int r = 0; r < 2; ++r) grid_->setRowMinimumHeight(r, kRowHeight);
    updateChrome();
}

// Brings all but the tiles themselves up to date from the current state. It takes no account of
// what changed, so it can be called after any change and repeatedly.
void TrayPane::updateChrome() {
    bool empty = tray_.items().empty();
    empty_->setVisible(empty);
    scroll_->setVisible(!empty);
    buttons_->setEnabled(!empty);
    // Dimmed by their tint rather than an opacity effect, which the snapshot
    // renderer's painting of a hidden window leaves out.
    for (auto* button : buttons_->findChildren<BrimletIconButton*>()) button->setTint(Theme::white(empty ? 0.4 : 1.0));
    // Two rows of tiles fit the compact card: the gap between them gives way.
    int spare = height() - 2 * kRowHeight;
    // At height 160 the spare 4 pixels become the gap; from 164 upwards it stays at 8. When even
    // the rows do not fit, the last gap is left alone.
    if (!empty && spare >= 0) grid_->setVerticalSpacing(std::min(spare, kRowSpacing));
    const auto& message = tray_.busyMessage();
    auto* capsule = static_cast<BusyCapsule*>(busy_);
    // Comes before the move below, since it resizes the capsule and the centring needs the new
    // size.
    capsule->setMessage(message ? QString::fromStdString(*message) : QString());
    busy_->setVisible(message.has_value());
    if (message) {
        busy_->move((card_->width() - busy_->width()) / 2, (card_->height() - busy_->height()) / 2);
        busy_->raise();
    }
    // These three read drag state, accent and items while painting, so a repaint is all they need.
    card_->update();
    empty_->update();
    airDrop_->update();
}

}  // namespace brimlet
