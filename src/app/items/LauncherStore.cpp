/*
 * Keeps the list of pinned items and carries out what the tiles and the Add menu ask for. Edits go
 * through LauncherLogic on items_ and then changed(), which saves the list and emits itemsChanged
 * so that views can rebuild. Dropped paths and the two pickers share addDropped(), while links
 * have a prompt of their own. Running an item picks the way to start it by its kind and beeps when
 * that fails. Icons are looked up on request and kept for the life of the store.
 */
#include "app/items/LauncherStore.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QInputDialog>
#include <QLineEdit>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/items/ApplicationChooser.h"
#include "app/items/DesktopApplications.h"
#include "core/items/ItemPath.h"
#include "core/items/LauncherLogic.h"
#include "platform/ChildProcessLauncher.h"
#include "platform/SystemSoundPlayer.h"
#include "platform/Workspace.h"

namespace brimlet {

namespace {

// With an error code the check does not throw: a path that is missing or cannot be read counts as
// no directory.
bool isDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::string home() {
    const char* value = std::getenv("HOME");
    // An unset or empty HOME becomes the root, so that paths built from it stay absolute.
    return value && *value ? value : "/";
}

std::optional<std::string> userDirsText() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as if it were unset, and ~/.config is used.
    std::string folder = config && *config == '/' ? config : ItemPath::appending(home(), ".config");
    std::ifstream file(ItemPath::appending(folder, "user-dirs.dirs"));
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> localPaths(const QStringList& chosen) {
    std::vector<std::string> paths;
    // Encoded as file name bytes, the form in which the rest of the store handles paths.
    for (const QString& path : chosen) paths.push_back(QFile::encodeName(path).toStdString());
    return paths;
}

// Each prompt blocks until its dialog closes. A cancelled folder dialog gives an empty list and a
// cancelled link prompt gives nullopt, so callers can tell a cancelled link from an empty one.
LauncherStore::Prompts desktopPrompts() {
    LauncherStore::Prompts prompts;
    // The installed applications by name and icon, from every application folder.
    prompts.chooseApps = [] { return ApplicationChooser::choose(); };
    prompts.chooseFolders = [] {
        QFileDialog dialog(nullptr, QStringLiteral("Add Folders to BrimletBrimlet"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        // The desktop's own dialog allows one folder; ours allows several.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        return dialog.exec() == QDialog::Accepted ? localPaths(dialog.selectedFiles()) : std::vector<std::string>{};
    };
    prompts.askForLink = []() -> std::optional<std::string> {
        QInputDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Add a Link"));
        dialog.setLabelText(
            QStringLiteral("Add a Link\n\nEnter a web address or an app link (for example "
                           "obsidian:// or zoommtg://)."));
        dialog.setOkButtonText(QStringLiteral("Add"));
        dialog.setCancelButtonText(QStringLiteral("Cancel"));
        dialog.setTextValue(QString());
        dialog.resize(360, dialog.sizeHint().height());
        if (auto* field = dialog.findChild<QLineEdit*>())
            field->setPlaceholderText(QStringLiteral("https://example.com"));
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.textValue().toStdString();
    };
    return prompts;
}

}  // namespace

LauncherStore::LauncherStore(BrimletDataStore& store, Collaborators platform, QObject* parent)
    : QObject(parent), prompts(desktopPrompts()), store_(store), platform_(platform) {
    // A list never saved (or unreadable) is the defaults; a saved empty one stays empty.
    items_ = store_.loadLauncher().value_or(defaultItems());
}

std::vector<LauncherItem> LauncherStore::defaultItems() {
    auto text = userDirsText();
    // Without a readable user-dirs.dirs the Downloads folder is worked out from the home folder
    // and isDirectory alone.
    return LauncherLogic::defaultItems(
        [](const std::string& path) { return exists(path); },
        LauncherLogic::downloadsFolder(text ? std::optional<std::string_view>(*text) : std::nullopt, home(),
                                       isDirectory));
}

// Must follow every edit of items_: without it the change is neither saved nor shown.
void LauncherStore::changed() {
    // A failed save leaves the list as changed; the next one writes it whole.
    auto saved = store_.saveLauncher(items_);
    (void)saved;
    Q_EMIT itemsChanged();
}

void LauncherStore::add(LauncherItem item) {
    // LauncherLogic reports whether the list changed; if not, nothing is saved and the grid is not
    // rebuilt.
    if (LauncherLogic::add(items_, std::move(item))) changed();
}

void LauncherStore::remove(const LauncherItem& item) {
    if (LauncherLogic::remove(items_, item.id)) changed();
}

// No result comes back from this one, so even a move that changes nothing saves and signals.
void LauncherStore::move(const std::vector<size_t>& offsets, size_t toOffset) {
    LauncherLogic::move(items_, offsets, toOffset);
    changed();
}

void LauncherStore::rename(const LauncherItem& item, const std::string& name) {
    if (LauncherLogic::rename(items_, item.id, name)) changed();
}

void LauncherStore::resetToDefaults() {
    items_ = defaultItems();
    changed();
}

void LauncherStore::addDropped(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // Only absolute paths are pinned; an empty or relative one is skipped and the rest go on.
        if (path.empty() || path.front() != '/') continue;
        bool directory = isDirectory(path);
        // A folder whose name ends like a desktop entry is still handled as a folder.
        bool entry = ItemPath::extension(path) == LauncherLogic::applicationExtension && !directory;
        std::string name = entry ? DesktopApplications::displayName(path) : ItemPath::lastComponent(path);
        // Each path goes through add() by itself, so three new folders mean three saves and three
        // signals.
        if (auto item = LauncherLogic::droppedItem(path, name, directory)) add(std::move(*item));
    }
}

void LauncherStore::chooseApp() {
    // The prompts are public and may be replaced; an empty function makes the menu entry do
    // nothing.
    if (prompts.chooseApps) addDropped(prompts.chooseApps());
}

void LauncherStore::chooseFolder() {
    if (prompts.chooseFolders) addDropped(prompts.chooseFolders());
}

void LauncherStore::promptForLink() {
    if (!prompts.askForLink) return;
    std::optional<std::string> entered = prompts.askForLink();
    if (!entered) return;
    auto item = LauncherLogic::linkItem(*entered);
    if (!item) {
        // Only text that cannot be parsed beeps; other refusals end without a sound.
        if (item.error() == LauncherLogic::LinkEntryError::unparsable) platform_.sounds.beep();
        return;
    }
    add(std::move(*item));
}

void LauncherStore::refreshShortcuts() {
    // The system's shortcut tool does not exist here: nothing is run, and the
    // add menu says "No shortcuts found".
    availableShortcuts_.clear();
    Q_EMIT shortcutsChanged();
}

bool LauncherStore::launchEntry(const std::string& path) {
    auto command = DesktopApplications::command(path);
    // The reason for a refusal is dropped here, and run() turns the false into a beep.
    if (!command) return false;
    ProcessRequest request;
    request.executable = command->executable;
    request.arguments = command->arguments;
    request.currentDirectory = command->workingFolder;
    return platform_.processes.start(request);
}

bool LauncherStore::openLink(const std::string& target) {
    // The lookup is passed in, so LauncherLogic can ask whether an installed entry handles a
    // scheme without knowing about desktop entries.
    auto link = LauncherLogic::linkToOpen(
        target, [](const std::string& scheme) { return DesktopApplications::schemeHandler(scheme).has_value(); });
    return link && platform_.workspace.openURL(*link);
}

bool LauncherStore::run(const LauncherItem& item) {
    bool started = false;
    switch (item.kind) {
        case LauncherKind::app:
            started = launchEntry(item.target);
            break;
        case LauncherKind::shortcut:
            // No shortcut tool here, and no program of that name is ever run.
            started = false;
            break;
        case LauncherKind::url:
            started = openLink(item.target);
            break;
        case LauncherKind::folder:
            // Checked first, so that a folder deleted since it was pinned beeps and is not handed
            // to the desktop.
            started = isDirectory(item.target) && platform_.workspace.openPath(item.target);
            break;
    }
    if (!started) platform_.sounds.beep();
    return started;
}

void LauncherStore::reveal(const LauncherItem& item) {
    // Links and shortcuts have no file to show, so they are ignored.
    if (item.kind == LauncherKind::app || item.kind == LauncherKind::folder) platform_.workspace.reveal({item.target});
}

QIcon LauncherStore::icon(const LauncherItem& item) {
    // The item's id and name are not part of the key: a renamed item keeps its icon, and two items
    // with the same target share one. A found icon is not looked up again, even if the entry
    // changes later.
    auto key = std::pair(item.kind, item.target);
    if (auto it = icons_.find(key); it != icons_.end()) return it->second;
    QIcon found;
    switch (item.kind) {
        case LauncherKind::app:
            if (auto entry = DesktopApplications::read(item.target)) found = DesktopApplications::icon(*entry);
            break;
        case LauncherKind::folder:
            if (isDirectory(item.target))
                found = QIcon::fromTheme(QStringLiteral("folder"), QFileIconProvider().icon(QFileIconProvider::Folder));
            break;
        case LauncherKind::shortcut:
            break;
        case LauncherKind::url:
            // Goes from the link's scheme to the path of its handler, then to the entry and its
            // icon. A gap in that chain leaves the icon null, as does a file link, which is left
            // out on purpose.
            if (auto scheme = LauncherLogic::handlerScheme(item.target); scheme && *scheme != "file")
                if (auto handler = DesktopApplications::schemeHandler(*scheme))
                    if (auto entry = DesktopApplications::read(*handler)) found = DesktopApplications::icon(*entry);
            break;
    }
    // A missing file or handler shows the badge; kept apart so it is looked for again.
    if (!found.isNull()) icons_[key] = found;
    return found;
}

}  // namespace brimlet
