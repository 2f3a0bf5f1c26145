/*
 * Shows the launcher's items as a scrolling grid that ends in an Add tile, and takes files dropped
 * on it. The store owns the list: clicks, menu entries and drops call the store, its itemsChanged
 * signal leads to rebuild(), and that makes new tiles and places them with layOut(). The pane
 * never edits the list itself. Column count and width are worked out from the viewport width
 * alone, so a resize only moves the tiles.
 */
#include "app/items/LauncherPane.h"

#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "app/items/LauncherStore.h"
#include "app/items/LauncherTile.h"
#include "app/kit/CopyDrop.h"
#include "app/kit/ItemProviderLoader.h"
#include "app/kit/PanelMenuStyle.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "core/items/ItemID.h"
#include "core/panel/BrimletViewModel.h"

namespace brimlet {

namespace {

constexpr int kInset = 2;

// Whether a drag carries files: only those are offered to the grid.
bool carriesFiles(const QMimeData* mime) {
    // One local file among the URLs is enough; a drag of web links alone is refused.
    if (!mime || !mime->hasUrls()) return false;
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

// The last tile: a dashed square with a plus, opening the add menu.
class AddLauncherTile : public QAbstractButton {
public:
    AddLauncherTile(LauncherStore& launcher, QWidget* parent) : QAbstractButton(parent), launcher_(launcher) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setToolTip(QStringLiteral("Add an app, folder or link"));
        connect(this, &QAbstractButton::clicked, this, [this] {
            QMenu menu(this);
            PanelMenuStyle::apply(menu);
            fill(menu);
            menu.exec(mapToGlobal(QPoint(0, height())));
        });
    }
    // The same sum as LauncherTile::sizeHint(). layOut() gives this height to every tile, so a
    // change to one must be made in the other.
    QSize sizeHint() const override { return {70, 8 + LauncherTile::iconSize + 5 + 13 + 8}; }

    // Fills the menu for a click and for addMenuTitles(), so the entries that are listed are the
    // ones shown. The actions hold the store and not the tile.
    void fill(QMenu& menu) {
        LauncherStore* launcher = &launcher_;
        // Run after the menu has closed: the pickers and the prompt are modal.
        auto later = [launcher](void (LauncherStore::*step)()) {
            // With the store as the timer's context, the step is dropped if the store is destroyed
            // before the timer fires.
            return [launcher, step] { QTimer::singleShot(0, launcher, [launcher, step] { (launcher->*step)(); }); };
        };
        menu.addAction(QStringLiteral("Add App\u2026"), later(&LauncherStore::chooseApp));
        menu.addAction(QStringLiteral("Add Folder\u2026"), later(&LauncherStore::chooseFolder));
        menu.addAction(QStringLiteral("Add Link\u2026"), later(&LauncherStore::promptForLink));
        QMenu* shortcuts = menu.addMenu(QStringLiteral("Add Shortcut"));
        if (launcher_.availableShortcuts().empty()) {
            shortcuts->addAction(QStringLiteral("No shortcuts found"))->setEnabled(false);
        } else {
            for (const std::string& name : launcher_.availableShortcuts())
                shortcuts->addAction(QString::fromStdString(name), [launcher, name] {
                    launcher->add(LauncherItem{ItemID::make(), LauncherKind::shortcut, name, name});
                });
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QRectF square((width() - 38) / 2.0, 8, 38, 38);
        QPen dashed(Theme::white(underMouse() ? 0.35 : 0.2), 1.2);
        // Dash lengths count in pen widths: dividing by 1.2 gives dashes of 4 and gaps of 3 units.
        dashed.setDashPattern({4 / 1.2, 3 / 1.2});
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        // Half the pen width inwards, so that the whole stroke lies within the square.
        p.drawRoundedRect(square.adjusted(0.6, 0.6, -0.6, -0.6), 10, 10);
        p.setPen(Theme::secondary());
        QFont plus = Symbols::font(18);
        p.setFont(plus);
        p.drawText(square, Qt::AlignCenter, Symbols::text("plus"));
        p.setFont(PanelStyle::font(10, QFont::Medium));
        p.drawText(QRectF(0, square.bottom() + 5, width(), 13), Qt::AlignCenter, QStringLiteral("Add"));
    }

private:
    LauncherStore& launcher_;
};

}  // namespace

// n columns need n * 70 + (n - 1) * 6, so n is (usable + 6) / 76 rounded down. A width of 400
// leaves 396 usable, and 402 / 76 gives 5. A pane too narrow for one column still gets one, which
// keeps the divisions by the count valid.
int LauncherPane::columnCount(int width) {
    int usable = std::max(0, width - 2 * kInset);
    return std::max(1, (usable + spacing) / (minimumColumnWidth + spacing));
}

// At a width of 400 the 5 columns share 396 - 24 = 372, so each is 74 wide. At 100 the single
// column could have 96 but stops at 84.
int LauncherPane::columnWidth(int width) {
    int columns = columnCount(width);
    int usable = std::max(0, width - 2 * kInset);
    int shared = (usable - spacing * (columns - 1)) / columns;
    return std::clamp(shared, minimumColumnWidth, maximumColumnWidth);
}

LauncherPane::LauncherPane(BrimletViewModel& vm, LauncherStore& launcher, QWidget* parent)
    : QWidget(parent), vm_(vm), launcher_(launcher) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    grid_ = new QWidget;
    scroll_->setWidget(grid_);
    // setWidget() turns the fill on, and a fill of the transparent brush
    // would leave the previous tab's pixels behind.
    grid_->setAutoFillBackground(false);
    connect(&launcher_, &LauncherStore::itemsChanged, this, &LauncherPane::rebuild);
    rebuild();
}

void LauncherPane::rebuild() {
    // Old tiles go later: the one whose menu removed its item is still on the stack.
    for (LauncherTile* tile : tiles_) {
        // Hidden now, as deletion waits for the event loop and the old tiles would show among the
        // new ones until then.
        tile->hide();
        tile->deleteLater();
    }
    tiles_.clear();
    QPointer<LauncherPane> self(this);
    for (const LauncherItem& item : launcher_.items()) {
        LauncherStore* launcher = &launcher_;
        BrimletViewModel* vm = &vm_;
        // The item is copied, since running it may change the list. The pane may also be gone when
        // run() returns, so vm is touched only while self is still set.
        auto action = [self, launcher, vm, item] {
            launcher->run(item);
            // The panel closes at once; the item opens on its own.
            if (self) vm->close();
        };
        auto* tile = new LauncherTile(item, action, launcher_, grid_);
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
        tiles_.push_back(tile);
    }
    // Made once and kept through later rebuilds, so an Add menu that changes the list does not
    // lose its own tile. It must exist before layOut(), which reads its height.
    if (!addTile_) addTile_ = new AddLauncherTile(launcher_, grid_);
    addTile_->show();
    layOut();
}

void LauncherPane::layOut() {
    int width = scroll_->viewport()->width();
    int columns = columnCount(width);
    int column = columnWidth(width);
    int gridWidth = columns * column + (columns - 1) * spacing;
    // Centres what the columns leave over: at 400 the grid is 5 * 74 + 4 * 6 = 394 wide and starts
    // at 3.
    int left = std::max(kInset, (width - gridWidth) / 2);
    int tileHeight = addTile_->sizeHint().height();
    size_t count = tiles_.size() + 1;
    for (size_t i = 0; i < count; ++i) {
        // The index after the last item stands for the Add tile.
        QWidget* tile = i < tiles_.size() ? static_cast<QWidget*>(tiles_[i]) : addTile_;
        int row = static_cast<int>(i) / columns, col = static_cast<int>(i) % columns;
        tile->setGeometry(left + col * (column + spacing), kInset + row * (tileHeight + spacing), column, tileHeight);
    }
    // Rounds up: 11 items and the Add tile in 5 columns make (12 + 4) / 5 = 3 rows.
    int rows = static_cast<int>((count + columns - 1) / columns);
    // The scroll area does not size its widget by itself here, so this height sets how far the
    // grid scrolls.
    grid_->resize(width, 2 * kInset + rows * tileHeight + (rows - 1) * spacing);
}

void LauncherPane::showEvent(QShowEvent*) {
    launcher_.refreshShortcuts();
    layOut();
}

void LauncherPane::resizeEvent(QResizeEvent*) {
    // Goes first, because layOut() reads the viewport's new width.
    scroll_->setGeometry(rect());
    layOut();
}

void LauncherPane::paintEvent(QPaintEvent*) {
    if (!dropTargeted_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen dashed(Theme::white(0.6), 1.5);
    dashed.setDashPattern({6 / 1.5, 5 / 1.5});
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), Theme::cardRadius, Theme::cardRadius);
}

void LauncherPane::setDropTargeted(bool targeted) {
    if (dropTargeted_ == targeted) return;
    dropTargeted_ = targeted;
    update();
}

void LauncherPane::dragEnterEvent(QDragEnterEvent* event) {
    if (!carriesFiles(event->mimeData())) return event->ignore();
    if (CopyDrop::acceptAsCopy(*event)) setDropTargeted(true);
}

void LauncherPane::dragMoveEvent(QDragMoveEvent* event) {
    if (!carriesFiles(event->mimeData())) return event->ignore();
    CopyDrop::acceptAsCopy(*event);
}

void LauncherPane::dragLeaveEvent(QDragLeaveEvent*) {
    setDropTargeted(false);
}

void LauncherPane::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the outline is cleared here, even when the drop
    // is then refused.
    setDropTargeted(false);
    if (!carriesFiles(event->mimeData()) || !CopyDrop::acceptAsCopy(*event)) return event->ignore();
    launcher_.addDropped(ItemProviderLoader::load(*event->mimeData()).files);
}

std::vector<LauncherTile*> LauncherPane::tiles() const {
    return tiles_;
}

QStringList LauncherPane::addMenuTitles() const {
    QMenu menu;
    // The cast holds because rebuild() puts nothing but an AddLauncherTile in addTile_, and the
    // constructor calls rebuild().
    static_cast<AddLauncherTile*>(addTile_)->fill(menu);
    QStringList titles;
    for (QAction* action : menu.actions()) {
        if (action->menu()) {
            QStringList inner;
            for (QAction* sub : action->menu()->actions()) inner << sub->text();
            // Gives, for example, "Add Shortcut [No shortcuts found]".
            titles << action->text() + QStringLiteral(" [") + inner.join(QStringLiteral(", ")) + QStringLiteral("]");
        } else {
            titles << action->text();
        }
    }
    return titles;
}

}  // namespace brimlet
