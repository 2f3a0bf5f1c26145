/*
 * Lets the user order, add, rename and remove the launcher's pinned items. The buttons and the
 * list change nothing here themselves: they call the store, and its signals bring back
 * rebuildRows() and rebuildShortcutMenu(), which read its state afresh. Renaming goes through a
 * window-modal sheet, whose item and name field are held in members from openRename() until
 * finishRename(). Without a store the controls that add or reorder are disabled and the list is
 * empty.
 */
#include "app/settings/ShortcutsSettings.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "app/items/LauncherStore.h"
#include "app/kit/PanelMenuStyle.h"
#include "app/kit/SettingsStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/settings/SettingsReorderList.h"
#include "core/items/ItemID.h"

namespace brimlet {

namespace {

// In pixels; the height of the list is worked out from this, so each row must be added with the
// same value.
constexpr int kRowHeight = 44;
constexpr int kListMinimum = 220;

// One line that keeps the start and the end of a long text visible.
class MiddleElidedLabel : public QLabel {
public:
    // Takes the full text once and keeps it, since the label's own text is replaced by a shortened
    // one as the width changes. The tooltip shows the whole of it.
    explicit MiddleElidedLabel(QString text) : full_(std::move(text)) {
        setTextFormat(Qt::PlainText);
        // The width of the text is ignored, so a long target cannot widen the row or the pane.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(full_);
        setText(full_);
    }
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Shortened from the full text, not from the text shown, so widening the label brings the
        // hidden middle back.
        setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, event->size().width()));
    }

private:
    QString full_;
};

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

const char* ShortcutsSettings::symbol(LauncherKind kind) {
    switch (kind) {
        case LauncherKind::app:
            return "app";
        case LauncherKind::shortcut:
            return "square.stack.3d.up";
        case LauncherKind::url:
            return "link";
        case LauncherKind::folder:
            return "folder";
    }
    // Reached only by a value outside the cases above, which then gets the app symbol.
    return "app";
}

// The launcher may be null: the page is still built in full, with its controls disabled, and the
// handlers check the pointer again before using it.
ShortcutsSettings::ShortcutsSettings(Preferences& prefs, LauncherStore* launcher, QWidget* parent)
    : SettingsForm(prefs, parent), launcher_(launcher) {
    section(QStringLiteral("Pinned to the Shortcuts tab"));
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(4, 2, 4, 2);
    list_ = new SettingsReorderList;
    list_->setObjectName(QStringLiteral("pinnedItems"));
    list_->setEnabled(launcher_ != nullptr);
    layout->addWidget(list_);
    addRow(holder);
    footer(QStringLiteral("Drag apps or folders onto the Shortcuts tab in the brimlet to add them quickly."));
    // The new order goes to the store; the rows are rebuilt from it when itemsChanged arrives.
    connect(list_, &SettingsReorderList::moveRequested, this, [this](size_t source, size_t destination) {
        if (launcher_) launcher_->move({source}, destination);
    });

    section(QStringLiteral("Add"));
    // Makes a button that runs its action on the store. The action is moved into the connection,
    // so it lives as long as that and not just for this call.
    auto addButton = [this](const char* name, const QString& title, std::function<void(LauncherStore&)> action) {
        QPushButton* button = SettingsStyle::button(title);
        button->setObjectName(QString::fromLatin1(name));
        button->setEnabled(launcher_ != nullptr);
        connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
            if (launcher_) action(*launcher_);
        });
        return button;
    };
    QPushButton* app =
        addButton("addApp", QStringLiteral("App\u2026"), [](LauncherStore& store) { store.chooseApp(); });
    QPushButton* folder =
        addButton("addFolder", QStringLiteral("Folder\u2026"), [](LauncherStore& store) { store.chooseFolder(); });
    QPushButton* link =
        addButton("addLink", QStringLiteral("Link\u2026"), [](LauncherStore& store) { store.promptForLink(); });
    // Made without addButton because pressing it opens a menu, and the work is done by the menu's
    // entries.
    QPushButton* shortcut = SettingsStyle::button(QStringLiteral("Shortcut"));
    shortcut->setObjectName(QStringLiteral("addShortcut"));
    shortcut->setEnabled(launcher_ != nullptr);
    shortcut->setStyleSheet(QStringLiteral(
        "QPushButton { padding-right: 22px; }"
        "QPushButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: right center; right: 8px; }"));
    // The button is given as parent because setMenu() does not take ownership of the menu.
    shortcutMenu_ = new QMenu(shortcut);
    PanelMenuStyle::apply(*shortcutMenu_);
    shortcut->setMenu(shortcutMenu_);
    QPushButton* restore = addButton("restoreDefaults", QStringLiteral("Restore Defaults"),
                                     [](LauncherStore& store) { store.resetToDefaults(); });
    buttonRow({app, folder, link, shortcut}, {restore});
    finish();

    if (launcher_) {
        // On a later turn: a row's own button may be what changed the list.
        connect(launcher_, &LauncherStore::itemsChanged, this, &ShortcutsSettings::rebuildRows, Qt::QueuedConnection);
        connect(launcher_, &LauncherStore::shortcutsChanged, this, &ShortcutsSettings::rebuildShortcutMenu);
    }
    // The signals report only later changes, so the first fill is done here. It also runs without
    // a store, giving an empty list and a menu with its placeholder.
    rebuildRows();
    rebuildShortcutMenu();
}

void ShortcutsSettings::rebuildRows() {
    list_->clear();
    // A copy of the items, empty without a store. The loop body therefore runs only when launcher_
    // is set, which is why it uses the pointer unchecked.
    const std::vector<LauncherItem> items = launcher_ ? launcher_->items() : std::vector<LauncherItem>{};
    for (const LauncherItem& item : items) {
        auto* row = new QWidget;
        row->setObjectName(text(item.id));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 4, 8, 4);
        layout->setSpacing(10);

        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("icon"));
        icon->setFixedSize(20, 20);
        icon->setAlignment(Qt::AlignCenter);
        QIcon image = launcher_->icon(item);
        // An item without an icon of its own gets the symbol of its kind, tinted and drawn for the
        // screen's pixel ratio.
        icon->setPixmap(image.isNull() ? Symbols::pixmap(symbol(item.kind), 16, Theme::secondary(), devicePixelRatioF())
                                       : image.pixmap(20, 20));
        // Records which fallback symbol is drawn; empty when the item's own icon is used.
        icon->setProperty("symbol", image.isNull() ? QString::fromLatin1(symbol(item.kind)) : QString());
        layout->addWidget(icon);

        auto* lines = new QVBoxLayout;
        lines->setSpacing(1);
        lines->setContentsMargins(0, 0, 0, 0);
        QLabel* name = SettingsStyle::label(text(item.name));
        name->setObjectName(QStringLiteral("name"));
        lines->addWidget(name);
        auto* target = new MiddleElidedLabel(text(item.target));
        target->setObjectName(QStringLiteral("target"));
        SettingsStyle::setKind(target, SettingsStyle::Text::caption);
        lines->addWidget(target);
        layout->addLayout(lines, 1);

        QPushButton* rename = SettingsStyle::symbolButton("pencil");
        rename->setObjectName(QStringLiteral("rename"));
        rename->setToolTip(QStringLiteral("Rename"));
        layout->addWidget(rename);
        QPushButton* remove = SettingsStyle::symbolButton("minus.circle.fill");
        remove->setObjectName(QStringLiteral("remove"));
        remove->setToolTip(QStringLiteral("Remove"));
        layout->addWidget(remove);
        // The item is captured by value: the vector it comes from is gone by the time a button is
        // clicked.
        connect(rename, &QPushButton::clicked, this, [this, item] { openRename(item); });
        connect(remove, &QPushButton::clicked, this, [this, item] {
            if (launcher_) launcher_->remove(item);
        });
        list_->addRow(row, kRowHeight);
    }
    // Every row shows: the pane scrolls, not the list.
    list_->setFixedHeight(std::max(kListMinimum, static_cast<int>(items.size()) * kRowHeight + 4));
    // The rows take their places now, not a frame later.
    list_->doItemsLayout();
}

void ShortcutsSettings::rebuildShortcutMenu() {
    shortcutMenu_->clear();
    const std::vector<std::string> names = launcher_ ? launcher_->availableShortcuts() : std::vector<std::string>{};
    // A disabled entry stands in for an empty list, so the button still opens a menu that says why
    // there is nothing to pick.
    if (names.empty()) {
        shortcutMenu_->addAction(QStringLiteral("No shortcuts found"))->setEnabled(false);
        return;
    }
    for (const std::string& name : names)
        shortcutMenu_->addAction(text(name), this, [this, name] {
            // The item is made only when the entry is chosen, with a new id each time; the
            // shortcut's name fills both of the last two fields.
            if (launcher_) launcher_->add(LauncherItem{ItemID::make(), LauncherKind::shortcut, name, name});
        });
}

void ShortcutsSettings::openRename(const LauncherItem& item) {
    // Must come before renaming_ is set: reject() runs finishRename() at once, which clears
    // renaming_, sheet_ and nameField_, and would wipe the new item too.
    if (sheet_) sheet_->reject();
    renaming_ = item;
    auto* sheet = new QDialog(this, Qt::Sheet);
    sheet->setObjectName(QStringLiteral("renameSheet"));
    sheet->setWindowTitle(QStringLiteral("Rename"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    SettingsStyle::applyTo(sheet);
    sheet->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(SettingsStyle::label(QStringLiteral("Rename \u201C") + text(item.name) + QStringLiteral("\u201D"),
                                           SettingsStyle::Text::headline));
    auto* field = new QLineEdit(text(item.name));
    field->setObjectName(QStringLiteral("newName"));
    field->setPlaceholderText(QStringLiteral("Name"));
    field->setFixedWidth(280);
    // The old name starts out selected, so typing replaces it.
    field->selectAll();
    column->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = SettingsStyle::button(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    // Keeps Cancel from becoming the default button when it gains focus; Enter in the field
    // presses Rename.
    cancel->setAutoDefault(false);
    QPushButton* confirm = SettingsStyle::button(QStringLiteral("Rename"), SettingsStyle::Role::prominent);
    confirm->setObjectName(QStringLiteral("confirmRename"));
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, sheet, &QDialog::accept);
    // Rename, Cancel and Esc all end here, so the members are cleared in one place whatever the
    // outcome.
    connect(sheet, &QDialog::finished, this, [this](int result) { finishRename(result == QDialog::Accepted); });
    sheet_ = sheet;
    nameField_ = field;
    // Returns at once, without waiting for an answer; the result comes later through finished.
    sheet->open();
    field->setFocus();
}

void ShortcutsSettings::finishRename(bool accepted) {
    // Takes the item and clears the member in one step, so no rename is pending when the store is
    // called.
    std::optional<LauncherItem> item = std::exchange(renaming_, std::nullopt);
    // Read before the pointers are cleared. The sheet deletes itself after closing, so neither
    // pointer may be kept beyond this call.
    QString name = nameField_ ? nameField_->text() : QString();
    sheet_ = nullptr;
    nameField_ = nullptr;
    // The store trims the name and keeps the old one for a blank name.
    if (accepted && item && launcher_) launcher_->rename(*item, name.toStdString());
}

void ShortcutsSettings::showEvent(QShowEvent* event) {
    SettingsForm::showEvent(event);
    // Asks for the shortcuts again at each show, so ones added or removed meanwhile can reach the
    // menu; shortcutsChanged then rebuilds it.
    if (launcher_) launcher_->refreshShortcuts();
}

void ShortcutsSettings::hideEvent(QHideEvent* event) {
    SettingsForm::hideEvent(event);
    // The sheet is a window of its own, so leaving the pane cancels a rename still open, and its
    // name is dropped.
    if (sheet_) sheet_->reject();
}

}  // namespace brimlet
