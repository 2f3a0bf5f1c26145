/*
 * Builds the form for the clipboard history and the list of applications whose copies are not
 * recorded. That list lives in the preferences: typing an id, choosing desktop files and the
 * remove buttons each read it, change a copy and store it back. None of them touches the rows. A
 * refresh callback compares the stored list with shownExclusions_ and rebuilds the rows when they
 * differ, so a change made elsewhere shows up in the same way.
 */
#include "app/settings/ClipboardSettings.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/items/ClipboardMonitor.h"
#include "app/kit/AccessibilityPermission.h"
#include "app/kit/SettingsStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "core/settings/Preferences.h"
#include "platform/linux/DesktopEntries.h"

namespace brimlet {

namespace {
// Cuts spaces and tabs from both ends and keeps those inside: " a b" followed by a tab becomes "a
// b". A text with nothing else in it gives an empty string, which the callers take as no input.
std::string trimmedSpacesAndTabs(const QString& text) {
    std::string s = text.toStdString();
    size_t start = s.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    size_t end = s.find_last_not_of(" \t");
    return s.substr(start, end - start + 1);
}
}  // namespace

// Returns a reference to one function shared by the whole process, so a caller can put another
// chooser in place of the file dialog. The default is set on the first call, and a replacement
// stays in force for later panes too.
std::function<QStringList()>& ClipboardSettings::chooseDesktopFiles() {
    static std::function<QStringList()> choose = [] {
        return QFileDialog::getOpenFileNames(nullptr, QStringLiteral("Choose Applications"),
                                             QStringLiteral("/usr/share/applications"),
                                             QStringLiteral("Applications (*.desktop)"));
    };
    return choose;
}

ClipboardSettings::ClipboardSettings(Preferences& p, ClipboardMonitor* clipboard, QWidget* parent)
    : SettingsForm(p, parent), clipboard_(clipboard) {
    Preferences& prefs = this->prefs();
    section(QStringLiteral("History"));
    toggle(QStringLiteral("Keep clipboard history"), BRIMLET_PREF(prefs, clipboardEnabled, ClipboardEnabled));
    std::vector<std::pair<int64_t, QString>> limits;
    for (int64_t n : {50, 100, 200, 500, 1000}) limits.emplace_back(n, QString::number(n) + QStringLiteral(" items"));
    picker(QStringLiteral("Remember"), BRIMLET_PREF(prefs, clipboardLimit, ClipboardLimit), limits);
    // The monitor follows this setting itself, whether or not this pane is shown.
    toggle(QStringLiteral("Keep history after quitting"), BRIMLET_PREF(prefs, clipboardPersist, ClipboardPersist));
    toggle(QStringLiteral("Paste automatically when choosing an item"),
           BRIMLET_PREF(prefs, clipboardPasteOnSelect, ClipboardPasteOnSelect));
    // Synthetic input is granted by the X server itself: nothing to ask for.
    QWidget* needsAccess =
        warning(QStringLiteral("Pasting needs the X server's XTest extension, which this "
                               "display does not offer."));
    // The warning needs both conditions: automatic pasting is on and synthetic input is not
    // available. Turning the setting off hides it.
    showWhen(needsAccess, [&prefs] { return prefs.clipboardPasteOnSelect() && !AccessibilityPermission::isTrusted(); });
    QPushButton* clear = SettingsStyle::button(QStringLiteral("Clear History"), SettingsStyle::Role::destructive);
    clear->setObjectName(QStringLiteral("clearHistory"));
    // Without a monitor there is no history to clear, so the button is disabled.
    clear->setEnabled(clipboard_ != nullptr);
    connect(clear, &QPushButton::clicked, this, [this] {
        if (clipboard_) clipboard_->clear(true);
    });
    buttonRow({}, {clear});

    section(QStringLiteral("Privacy"));
    toggle(QStringLiteral("Ignore passwords and other concealed items"),
           BRIMLET_PREF(prefs, clipboardIgnoreConcealed, ClipboardIgnoreConcealed));
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(14, 8, 14, 10);
    column->setSpacing(6);
    column->addWidget(SettingsStyle::label(QStringLiteral("Never record copies from these apps:")));
    auto* rowsHolder = new QWidget;
    // The rows get a holder and a layout of their own. rebuildExclusions() empties that layout
    // completely, so the heading and the input field must stay outside it.
    rows_ = new QVBoxLayout(rowsHolder);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(6);
    column->addWidget(rowsHolder);
    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("newExclusion"));
    field_->setPlaceholderText(QStringLiteral("Application id, e.g. org.keepassxc.KeePassXC"));
    addRow->addWidget(field_, 1);
    add_ = SettingsStyle::button(QStringLiteral("Add"));
    add_->setObjectName(QStringLiteral("addExclusion"));
    addRow->addWidget(add_);
    QPushButton* choose = SettingsStyle::button(QStringLiteral("Choose App\u2026"));
    choose->setObjectName(QStringLiteral("chooseApp"));
    addRow->addWidget(choose);
    column->addLayout(addRow);
    // The class name is needed because the local variable addRow hides the form's method of the
    // same name.
    SettingsForm::addRow(block);
    connect(field_, &QLineEdit::returnPressed, this, &ClipboardSettings::addExclusion);
    connect(add_, &QPushButton::clicked, this, &ClipboardSettings::addExclusion);
    connect(choose, &QPushButton::clicked, this, &ClipboardSettings::chooseApp);
    // The button follows the trimmed text, so an entry of blanks alone leaves it disabled. The
    // Return key bypasses the button, and for that reason addExclusion() checks for an empty id
    // again.
    connect(field_, &QLineEdit::textChanged, this,
            [this] { add_->setEnabled(!trimmedSpacesAndTabs(field_->text()).empty()); });
    // No textChanged signal has come yet for the empty field, so its starting state is set by
    // hand.
    add_->setEnabled(false);
    // Refreshes also happen for other settings. Comparing first keeps the rows, and the focus in
    // them, when the exclusions haven't changed.
    onRefresh([this] {
        if (this->prefs().clipboardExcludedApps() != shownExclusions_) rebuildExclusions();
    });
    finish();
}

// The list is copied before the rows are made, so the next refresh finds it equal and leaves them
// alone. The old rows are then removed and one is made for each id, in stored order.
void ClipboardSettings::rebuildExclusions() {
    shownExclusions_ = prefs().clipboardExcludedApps();
    while (QLayoutItem* item = rows_->takeAt(0)) {
        // The rebuild can follow from a click on a button inside one of these rows. Deleting the
        // row later lets that click finish before its button is destroyed.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (const std::string& id : shownExclusions_) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        QString qid = QString::fromStdString(id);
        auto* icon = new QLabel;
        icon->setFixedWidth(16);
        std::optional<std::string> name = DesktopEntries::name(id);
        QIcon themed = QIcon::fromTheme(qid);
        // The themed icon is used only when the id also has a desktop entry name; otherwise the
        // dashed symbol marks it.
        if (name && !themed.isNull())
            icon->setPixmap(themed.pixmap(16, 16));
        else
            icon->setPixmap(Symbols::pixmap("app.dashed", 14, Theme::secondary(), devicePixelRatioF()));
        layout->addWidget(icon);
        if (name) layout->addWidget(SettingsStyle::label(QString::fromStdString(*name)));
        // With a known name the id is a caption beside it. Without one the id is the only text in
        // the row and gets the body style.
        layout->addWidget(SettingsStyle::label(qid, name ? SettingsStyle::Text::caption : SettingsStyle::Text::body));
        layout->addStretch(1);
        QPushButton* remove = SettingsStyle::symbolButton("minus.circle.fill");
        remove->setObjectName(QStringLiteral("remove.") + qid);
        layout->addWidget(remove);
        // The id is captured as a copy, because the loop's reference points into shownExclusions_,
        // which the next rebuild replaces. The list is read afresh at the click, and an id that is
        // already gone changes nothing.
        connect(remove, &QPushButton::clicked, this, [this, id] {
            std::vector<std::string> list = prefs().clipboardExcludedApps();
            auto found = std::find(list.begin(), list.end(), id);
            if (found == list.end()) return;
            list.erase(found);
            prefs().setClipboardExcludedApps(std::move(list));
        });
        rows_->addWidget(row);
    }
}

// Serves both the Return key and the Add button. An id already in the list is not added twice and
// its text stays in the field; the field is cleared only after the id has been stored.
void ClipboardSettings::addExclusion() {
    std::string id = trimmedSpacesAndTabs(field_->text());
    if (id.empty()) return;
    std::vector<std::string> list = prefs().clipboardExcludedApps();
    if (std::find(list.begin(), list.end(), id) != list.end()) return;
    list.push_back(id);
    prefs().setClipboardExcludedApps(std::move(list));
    field_->clear();
}

void ClipboardSettings::chooseApp() {
    // An empty function can't be called, so a chooser that was cleared means nothing happens. A
    // cancelled dialog gives an empty list and the loop doesn't run.
    if (!chooseDesktopFiles()) return;
    for (const QString& file : chooseDesktopFiles()()) {
        QFileInfo info(file);
        if (info.suffix() != QStringLiteral("desktop")) continue;
        // The complete base name drops only the last suffix: "org.example.App.desktop" gives
        // "org.example.App". The plain base name would stop at the first dot and give "org".
        std::string id = info.completeBaseName().toStdString();
        if (id.empty()) continue;
        // The list is read again for each file, so it includes the ids stored in earlier passes.
        // Two chosen files with the same name from different folders therefore add one entry.
        std::vector<std::string> list = prefs().clipboardExcludedApps();
        if (std::find(list.begin(), list.end(), id) != list.end()) continue;
        list.push_back(id);
        prefs().setClipboardExcludedApps(std::move(list));
    }
}

}  // namespace brimlet
