#include "app/settings/SettingsWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/kit/HotKeyCenter.h"
#include "app/kit/SettingsStyle.h"
#include "app/kit/Symbols.h"
#include "app/settings/SettingsPanes.h"
#include "app/settings/SettingsSelection.h"
#include "app/settings/ShortcutRecorder.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {
constexpr int kPaneRole = Qt::UserRole + 1;
// Milliseconds from the window's show to the first pane built ahead, and
// between the others: long enough for the first frame and for clicks.
constexpr int kFirstSpareDelay = 250;
constexpr int kSpareInterval = 60;
}  // namespace

SettingsWindow::SettingsWindow(ServiceEnvironment services, SettingsSelection& selection, HotKeyCenter* hotKeys,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), services_(services), selection_(selection), hotKeys_(hotKeys) {
    setObjectName(QStringLiteral("settingsRoot"));
    setAttribute(Qt::WA_StyledBackground, true);
    SettingsStyle::applyTo(this);
    setMinimumSize(minimumContentSize);
    resize(contentSize);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(1);
    splitter_->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgba(255,255,255,0.08); }"));
    layout->addWidget(splitter_);

    sidebar_ = new QListWidget;
    sidebar_->setObjectName(QStringLiteral("settingsSidebar"));
    sidebar_->setMinimumWidth(190);
    sidebar_->setMaximumWidth(260);
    sidebar_->setIconSize({16, 16});
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar_->setFocusPolicy(Qt::StrongFocus);
    sidebar_->setStyleSheet(
        QStringLiteral("QListWidget { background: #262629; border: none; padding: 10px 8px; outline: none; }"
                       "QListWidget::item { color: white; padding: 5px 6px; border-radius: 6px; margin: 0px; }"
                       "QListWidget::item:selected { background: rgba(10,132,255,0.85); color: white; }"
                       "QListWidget::item:hover:!selected { background: rgba(255,255,255,0.06); }"
                       "QListWidget::item:disabled { color: rgba(255,255,255,0.45); }"));
    QFont rowFont = sidebar_->font();
    rowFont.setPixelSize(13);
    for (const auto& section : SettingsPaneInfo::sidebar()) {
        if (!section.header.empty()) {
            auto* header = new QListWidgetItem(QString::fromUtf8(section.header.data(), section.header.size()));
            header->setFlags(Qt::NoItemFlags);
            QFont font = rowFont;
            font.setPixelSize(11);
            font.setWeight(QFont::DemiBold);
            header->setFont(font);
            header->setSizeHint({0, 28});
            header->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
            sidebar_->addItem(header);
        }
        for (SettingsPane pane : section.panes) {
            auto title = SettingsPaneInfo::title(pane);
            auto* item = new QListWidgetItem(QString::fromUtf8(title.data(), title.size()));
            item->setData(kPaneRole, static_cast<int>(pane));
            // One pixmap at the size the list draws: an icon of every size costs the first show.
            item->setIcon(QIcon(
                Symbols::pixmap(SettingsPaneInfo::symbol(pane), 16, QColor(255, 255, 255, 220), devicePixelRatioF())));
            item->setFont(rowFont);
            item->setSizeHint({0, 28});
            sidebar_->addItem(item);
        }
    }
    splitter_->addWidget(sidebar_);

    auto* detail = new QWidget;
    auto* detailColumn = new QVBoxLayout(detail);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    heading_ = SettingsStyle::label(QString(), SettingsStyle::Text::title);
    heading_->setContentsMargins(28, 18, 28, 6);
    detailColumn->addWidget(heading_);
    detail_ = new QStackedWidget;
    detailColumn->addWidget(detail_, 1);
    splitter_->addWidget(detail);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({210, contentSize.width() - 210});

    // A pane is chosen by selecting its row (a click, the arrow keys). Qt also
    // makes a row current without selecting it when the list gains focus with
    // none current: that must never change the pane, so the current row is
    // put back to the pane shown.
    connect(sidebar_, &QListWidget::itemSelectionChanged, this, [this] {
        QList<QListWidgetItem*> chosen = sidebar_->selectedItems();
        QVariant pane = chosen.isEmpty() ? QVariant() : chosen.front()->data(kPaneRole);
        if (!pane.isValid()) return syncSidebar();
        selection_.setPane(static_cast<SettingsPane>(pane.toInt()));
        syncSidebar();
    });
    connect(sidebar_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && item->isSelected()) return;  // a selection on its way
        syncSidebar();
    });
    connect(&selection_, &SettingsSelection::paneChanged, this, &SettingsWindow::showSelection);
    // Spare panes are built one at a time while the window is shown and
    // idle, so choosing a pane only shows one that is ready.
    buildSpares_.setSingleShot(true);
    connect(&buildSpares_, &QTimer::timeout, this, &SettingsWindow::buildOneSpare);
    // Ctrl+W closes it, as it closes other windows on this desktop.
    auto* closeShortcut = new QShortcut(QKeySequence::Close, this);
    connect(closeShortcut, &QShortcut::activated, this, &QWidget::close);
    showSelection();
}

SettingsWindow::~SettingsWindow() {
    // Recorders stop (and resume the hot keys) before the window goes.
    for (ShortcutRecorder* recorder : findChildren<ShortcutRecorder*>()) recorder->stop();
}

QListWidgetItem* SettingsWindow::sidebarItem(SettingsPane pane) const {
    for (int i = 0; i < sidebar_->count(); ++i) {
        QVariant value = sidebar_->item(i)->data(kPaneRole);
        if (value.isValid() && value.toInt() == static_cast<int>(pane)) return sidebar_->item(i);
    }
    return nullptr;
}

QString SettingsWindow::heading() const {
    return heading_->text();
}

void SettingsWindow::showSelection() {
    std::optional<SettingsPane> selected = selection_.pane();
    SettingsPane shown = selected.value_or(SettingsPane::general);
    auto title = SettingsPaneInfo::windowTitle(selected);
    QString text = QString::fromUtf8(title.data(), title.size());
    heading_->setText(text);
    setWindowTitle(text);
    syncSidebar();
    QWidget* previous = current_;
    // A spare is a pane built, styled and laid out ahead, never shown: as new as one built now.
    auto spare = spares_.find(shown);
    if (spare != spares_.end() && spare->second) {
        current_ = spare->second;
        spares_.erase(spare);
        current_->setUpdatesEnabled(true);
    } else {
        current_ = makePane(shown);
        current_->setGeometry(detail_->contentsRect());
    }
    // The new pane becomes current before the old one leaves the stack, else
    // the stack would show (and lay out) some other pane in between.
    detail_->addWidget(current_);
    detail_->setCurrentWidget(current_);
    if (previous) {
        detail_->removeWidget(previous);
        previous->hide();
        previous->deleteLater();
    }
    if (isVisible()) buildSpares_.start(kSpareInterval);
}

QWidget* SettingsWindow::makePane(SettingsPane pane) {
    SettingsPanes::Context context{services_, selection_, hotKeys_, [this] {
                                       if (openBrimlet) openBrimlet();
                                   }};
    // A hidden child outside the stack until it is chosen.
    QWidget* view = SettingsPanes::make(pane, context, detail_);
    view->hide();
    return view;
}

void SettingsWindow::syncSidebar() {
    std::optional<SettingsPane> selected = selection_.pane();
    QListWidgetItem* item = selected ? sidebarItem(*selected) : nullptr;
    if (sidebar_->currentItem() == item && (!item || item->isSelected()) &&
        sidebar_->selectedItems().size() == (item ? 1 : 0))
        return;
    const QSignalBlocker blocker(sidebar_);
    // The weather pane has no row: nothing current, nothing selected.
    if (item)
        sidebar_->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    else {
        sidebar_->clearSelection();
        sidebar_->setCurrentItem(nullptr);
    }
}

bool SettingsWindow::panesReady() const {
    const QRect area = detail_->contentsRect();
    for (SettingsPane pane : allCases<SettingsPane>()) {
        auto spare = spares_.find(pane);
        if (spare == spares_.end() || !spare->second || spare->second->geometry() != area) return false;
    }
    return true;
}

void SettingsWindow::buildOneSpare() {
    if (!isVisible()) return;
    const QRect area = detail_->contentsRect();
    for (SettingsPane pane : allCases<SettingsPane>()) {
        QPointer<QWidget>& view = spares_[pane];
        if (view && view->geometry() == area) continue;
        if (!view) view = makePane(pane);
        // Drawn once off screen at the detail's size: its layout, text and
        // style are then ready, and showing it only paints.
        view->setGeometry(area);
        view->setUpdatesEnabled(true);
        QImage scratch(area.size(), QImage::Format_ARGB32_Premultiplied);
        view->render(&scratch);
        // With its updates off, the stack's own switch passes over it.
        view->setUpdatesEnabled(false);
        buildSpares_.start(kSpareInterval);  // the next one on a later turn
        return;
    }
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first frame comes first.
    buildSpares_.start(kFirstSpareDelay);
}

void SettingsWindow::hideEvent(QHideEvent* event) {
    for (ShortcutRecorder* recorder : findChildren<ShortcutRecorder*>()) recorder->stop();
    if (hotKeys_) hotKeys_->resume();
    saveFrame();
    QWidget::hideEvent(event);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides: the window, its pane and the selection stay.
    event->accept();
}

void SettingsWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isVisible() && !placing_) saveFrame();
}

void SettingsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The spares are laid out again at the new size.
    if (isVisible()) buildSpares_.start(kSpareInterval);
    if (isVisible() && !placing_) saveFrame();
}

void SettingsWindow::saveFrame() {
    Preferences* prefs = services_.find<Preferences>();
    if (!prefs || placing_) return;
    QRect frame = geometry();
    JSONValue value =
        JSONValue::object({{"x", frame.x()}, {"y", frame.y()}, {"width", frame.width()}, {"height", frame.height()}});
    if (prefs->defaults().object(frameKey) == value) return;
    prefs->defaults().set(frameKey, std::move(value));
}

QRect SettingsWindow::placedFrame(const QRect& saved, const QList<QRect>& screens, const QRect& primary) {
    for (const QRect& screen : screens)
        if (screen.contains(saved.center())) return saved;
    QSize size = saved.size().boundedTo(primary.size());
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(primary.center());
    return placed;
}

void SettingsWindow::placeFromSavedFrame() {
    placing_ = true;
    QScreen* primary = QGuiApplication::primaryScreen();
    QRect primaryArea = primary ? primary->availableGeometry() : QRect(0, 0, 1280, 800);
    QRect frame(QPoint(0, 0), contentSize);
    frame.moveCenter(primaryArea.center());
    if (Preferences* prefs = services_.find<Preferences>()) {
        if (auto saved = prefs->defaults().object(frameKey)) {
            auto number = [&](const char* name) -> std::optional<int> {
                const JSONValue* v = (*saved)[name];
                std::optional<double> number = v ? v->doubleValue() : std::nullopt;
                if (!number) return std::nullopt;
                double d = *number;
                if (!(d > -1e6 && d < 1e6)) return std::nullopt;
                return static_cast<int>(d);
            };
            auto x = number("x"), y = number("y"), w = number("width"), h = number("height");
            if (x && y && w && h && *w > 0 && *h > 0) {
                QList<QRect> screens;
                for (QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
                QRect wanted(*x, *y, std::max(*w, minimumContentSize.width()),
                             std::max(*h, minimumContentSize.height()));
                frame = placedFrame(wanted, screens, primaryArea);
            }
        }
    }
    setGeometry(frame);
    placing_ = false;
}

}  // namespace brimlet
