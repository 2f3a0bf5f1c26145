/*
 * Shows the tray icon with its menu and turns a chosen entry into a call on a service or a target.
 * The menu's content is first computed as plain data: currentState() gathers the focus and
 * keep-awake values, StatusMenuModel::build() makes entries of them, rebuildMenu() makes Qt
 * actions of the entries, and a triggered action ends in perform(). Icon and menu are made and
 * destroyed together in setVisible(), so menu_ is null while the icon is hidden, and showMenuAt()
 * and rebuildMenu() then do nothing.
 */
#include "app/shell/StatusItemController.h"

#include <QApplication>
#include <QCursor>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "app/focus/FocusController.h"
#include "app/panel/KeepAwakeController.h"
#include "app/shell/AppServices.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The item's symbol, a screen with its top third filled: light with a dark
// rim, so the drawn fallback shows on light and dark panels alike.
QPixmap drawItemSymbol(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The floor keeps small sizes legible: size 16 would give 1.33 and gets 1.5, size 24 gets 2.
    // The pen is centred on the outline, so the frame is inset by half a stroke; at size 24 it is
    // 17.2 by 12.4, placed at (3.4, 5.8).
    qreal stroke = std::max(1.5, size / 12.0);
    QRectF frame(size * 0.1 + stroke / 2, size * 0.2 + stroke / 2, size * 0.8 - stroke, size * 0.6 - stroke);
    qreal radius = size * 0.1;
    QRectF band = frame.adjusted(stroke * 1.5, stroke * 1.5, -stroke * 1.5, 0);
    // A third of the height left inside the margins: at size 24, (12.4 - 6) / 3, about 2.1.
    band.setHeight((frame.height() - stroke * 3) / 3);
    // The order matters: the dark pass is two units wider and goes first, so the light pass covers
    // its middle and leaves a rim of one unit on each side.
    for (auto [colour, width] : {std::pair{QColor(0x2E, 0x34, 0x36, 0xC0), stroke + 2.0}, std::pair{QColor(0xEE, 0xEE, 0xEE), stroke}}) {
        painter.setPen(QPen(colour, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, radius, radius);
        painter.setBrush(colour);
        // The width exceeds the stroke only in the dark pass, so only there does the band get an
        // outline, which becomes its rim.
        painter.setPen(width > stroke ? QPen(colour, 2.0) : Qt::NoPen);
        painter.drawRoundedRect(band, radius / 3, radius / 3);
    }
    return pixmap;
}

// Carries the symbolic icon's theme name, which StatusNotifierItem hosts look
// up and tint for their panel, and draws the fallback pixmap for the others.
class ItemIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // The symbol is drawn square at the longer side and then scaled into the rectangle, so a
        // rectangle that is not square stretches it.
        painter->drawPixmap(rect, drawItemSymbol(std::max(rect.width(), rect.height())));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return drawItemSymbol(std::max(size.width(), size.height()));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }
    // The engine holds no state, so a new one is a full copy.
    QIconEngine* clone() const override { return new ItemIconEngine; }
    QString iconName() override { return QString::fromLatin1(StatusItemController::iconName); }
    QString key() const override { return QStringLiteral("BrimletStatusItem"); }
};

}  // namespace

QIcon StatusItemController::makeItemIcon() {
    // QIcon takes ownership of the engine.
    return QIcon(new ItemIconEngine);
}

StatusItemController::StatusItemController(AppServices& services, Targets targets, QObject* parent)
    : QObject(parent), services_(services), targets_(std::move(targets)) {}

// Defined here because the header only forward-declares QMenu and QSystemTrayIcon, and unique_ptr
// needs the complete types to delete them.
StatusItemController::~StatusItemController() = default;

// popup() returns at once and emits aboutToShow on the way, so rebuildMenu() refreshes the entries
// before they are seen.
void StatusItemController::showMenuAt(const QPoint& position) {
    if (!menu_) return;
    menu_->popup(position);
}

void StatusItemController::trayAvailabilityChanged(bool available) {
    // An item made while no tray ran never registered with the new one.
    if (!available || !isVisible()) return;
    // Hiding first is what makes this work: setVisible(true) alone would return early, as the item
    // still exists.
    setVisible(false);
    setVisible(true);
}

// The existence of item_ is the visible state, so a repeated call with the same value changes
// nothing.
void StatusItemController::setVisible(bool visible) {
    if (visible == isVisible()) return;
    if (!visible) {
        // The item goes before the menu because it points to the menu without owning it. The
        // member order in the header gives the same sequence on destruction.
        item_.reset();
        menu_.reset();
        return;
    }
    menu_ = std::make_unique<QMenu>();
    connect(menu_.get(), &QMenu::aboutToShow, this, &StatusItemController::rebuildMenu);
    item_ = std::make_unique<QSystemTrayIcon>();
    item_->setIcon(makeItemIcon());
    item_->setToolTip(QStringLiteral("BrimletBrimlet"));
    item_->setContextMenu(menu_.get());
    // A click (StatusNotifierItem's Activate) opens the same menu as the
    // secondary click does.
    connect(item_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) showMenuAt(QCursor::pos());
    });
    // Filled once before the item shows, so the menu has entries even before its first
    // aboutToShow.
    rebuildMenu();
    item_->show();
}

// The focus and keep-awake services may be null; their fields then keep the defaults, idle and
// inactive, and the menu offers the matching entries.
StatusMenuModel::State StatusItemController::currentState() const {
    StatusMenuModel::State state;
    state.focusDefaultMinutes = services_.prefs.focusDefaultMinutes();
    if (services_.focus) {
        state.focusPhase = services_.focus->engine().phase;
        state.focusClockText = services_.focus->clockText();
    }
    if (services_.keepAwake) {
        state.keepAwakeActive = services_.keepAwake->isActive();
        state.keepAwakeStatusText = services_.keepAwake->statusText();
    }
    return state;
}

void StatusItemController::rebuildMenu() {
    if (!menu_) return;
    menu_->clear();
    // A std::function, since the lambda calls itself for submenus and needs a name to do so.
    // Capturing by reference is fine because it runs only within this call.
    std::function<void(QMenu*, const std::vector<StatusMenuModel::Entry>&)> fill =
        [&](QMenu* menu, const std::vector<StatusMenuModel::Entry>& entries) {
            for (const auto& entry : entries) {
                if (entry.isSeparator) {
                    menu->addSeparator();
                    continue;
                }
                if (!entry.submenu.empty()) {
                    QMenu* submenu = menu->addMenu(qt(entry.title));
                    // A submenu's own entry gets a check mark but no handler: choosing it just
                    // opens the submenu, and any action set on the entry is ignored.
                    submenu->menuAction()->setCheckable(entry.checked);
                    submenu->menuAction()->setChecked(entry.checked);
                    fill(submenu, entry.submenu);
                    continue;
                }
                QAction* action = menu->addAction(qt(entry.title));
                if (!entry.shortcutKey.empty())
                    action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + qt(entry.shortcutKey).toUpper()));
                if (entry.checked) {
                    action->setCheckable(true);
                    action->setChecked(true);
                }
                if (entry.action) {
                    // Copied out for the handler, because the entries are a temporary that is gone
                    // once the menu is filled, long before a click.
                    auto which = *entry.action;
                    int tag = entry.tag;
                    connect(action, &QAction::triggered, this, [this, which, tag] { perform(which, tag); });
                }
            }
        };
    fill(menu_.get(), StatusMenuModel::build(currentState()));
}

// Only keepAwake reads the tag. The service or target behind an entry is checked before use, so an
// entry with nothing behind it does nothing.
void StatusItemController::perform(StatusMenuModel::Action action, int tag) {
    using enum StatusMenuModel::Action;
    FocusController* focus = services_.focus.get();
    auto openPanel = [&](std::optional<BrimletTab> tab) {
        if (targets_.openPanel) targets_.openPanel(tab);
    };
    switch (action) {
        case openBrimlet:
            openPanel(std::nullopt);
            break;
        case openTray:
            openPanel(BrimletTab::tray);
            break;
        case openClipboard:
            openPanel(BrimletTab::clipboard);
            break;
        case openTasks:
            openPanel(BrimletTab::tasks);
            break;
        case startFocus:
            if (focus) focus->start(static_cast<double>(services_.prefs.focusDefaultMinutes()), std::nullopt);
            break;
        case toggleFocus:
            if (focus) focus->togglePause();
            break;
        case stopFocus:
            if (focus) focus->finish();
            break;
        case keepAwake:
            // The tag is the index that build() gave the entry; a tag that yields no choice starts
            // nothing.
            if (auto choice = StatusMenuModel::keepAwakeChoice(tag); choice && services_.keepAwake)
                services_.keepAwake->start(choice->duration);
            break;
        case stopKeepAwake:
            if (services_.keepAwake) services_.keepAwake->stop();
            break;
        case openSettings:
            if (targets_.openSettings) targets_.openSettings();
            break;
        case openAbout:
            if (targets_.openAbout) targets_.openAbout();
            break;
        case quit:
            QCoreApplication::quit();
            break;
    }
}

}  // namespace brimlet
