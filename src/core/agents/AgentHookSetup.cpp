/*
 * Puts the hook script and the settings entries on disk, takes the entries out again and reports
 * their state, while AgentHookInstaller decides the content. Connecting writes the script first;
 * after that, connecting and disconnecting follow one path: resolve the settings file, load it,
 * change the document, save it. Loading separates a file that is absent or blank from one that
 * cannot be read or parsed, and the latter ends the edit with the file untouched. Nothing is
 * cached here, so each status or edit reads the settings from disk again.
 */
#include "core/agents/AgentHookSetup.h"
#include "core/storage/UTF8.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/agents/AgentHookInstaller.h"
#include "core/agents/AgentText.h"
#include "core/storage/BrimletPaths.h"
#include "core/storage/FileIO.h"
#include "core/text/Text.h"

namespace brimlet::AgentHookSetup {

namespace {

constexpr std::string_view kFallbackExecutable = "/usr/bin/brimletbrimlet";

std::unexpected<SetupError> failure(std::string message) {
    return std::unexpected(SetupError{SetupError::Kind::failed, std::move(message)});
}

// Call this directly after the failing system call, before another call can change errno.
std::string errnoText(std::string_view what, const std::filesystem::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

std::expected<void, SetupError> createFolders(const std::filesystem::path& folder) {
    auto created = FileIO::createDirectories(folder);
    if (!created) return failure(created.error());
    return {};
}

// The script runs on every agent event, so nobody but the user may replace it.
std::expected<void, SetupError> ensureOwnedFolder(const std::filesystem::path& folder) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link fails the folder test below even when it
    // leads to a folder of the user.
    if (::lstat(folder.c_str(), &info) != 0) return failure(errnoText("Could not inspect", folder));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return failure(folder.string() + " is not a folder of yours, so BrimletBrimlet did not put its hook there.");
    // The mask 022 is write access for group and others: 0775 becomes 0755 and 0770 becomes 0750,
    // while 0700 is left alone.
    if ((info.st_mode & 022) != 0 && ::chmod(folder.c_str(), info.st_mode & 07755) != 0)
        return failure(errnoText("Could not protect", folder));
    return {};
}

// Follows symbolic links, so a linked settings file is edited at its target and the backup lands
// beside that target. weakly_canonical also accepts a path whose last parts do not exist yet; on
// an error the path is used as given.
std::filesystem::path resolved(const std::filesystem::path& file) {
    std::error_code error;
    auto path = std::filesystem::weakly_canonical(file, error);
    return error ? file : path;
}

std::filesystem::path backupPath(const std::filesystem::path& file) {
    return file.string() + "." + std::string(backupExtension);
}

// Unreadable and invalid files both give nothing, which is enough for showing a status. Edits need
// loadForEditing, which tells the cases apart.
std::optional<JSONValue> readDocument(const std::filesystem::path& file) {
    auto bytes = FileIO::readFile(file);
    if (!bytes) return std::nullopt;
    return JSONValue::parse(UTF8::replacingInvalid(*bytes));
}

}  // namespace

std::string SetupError::description() const {
    if (kind == Kind::unreadable)
        return detail + " isn't valid JSON, so BrimletBrimlet left it alone. Fix the file, or add the hooks by hand.";
    return detail;
}

std::filesystem::path configFolder(AgentKind agent) {
    return BrimletPaths::homeDirectory() / (agent == AgentKind::codex ? ".codex" : ".claude");
}

std::filesystem::path settingsFile(AgentKind agent) {
    return configFolder(agent) / (agent == AgentKind::codex ? "hooks.json" : "settings.json");
}

std::filesystem::path scriptPath() {
    return BrimletPaths::dataDirectory() / "bin" / AgentHookInstaller::scriptName;
}

std::filesystem::path currentExecutable() {
    auto path = BrimletPaths::commandExecutable();
    return path.empty() ? std::filesystem::path(kFallbackExecutable) : path;
}

std::string tildePath(const std::filesystem::path& path) {
    std::string home = BrimletPaths::homeDirectory().string();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    std::string text = path.string();
    if (home.empty() || home == "/") return text;
    if (text == home) return "~";
    // The added slash keeps neighbours out: with the home /home/me, /home/me/.codex becomes
    // ~/.codex, but /home/me2/.codex stays whole.
    if (text.starts_with(home + "/")) return "~" + text.substr(home.size());
    return text;
}

// A settings file that cannot be read or parsed shows as not connected. The error code keeps
// exists from throwing, and a failed check counts as agent not found.
Status status(AgentKind agent) {
    auto document = readDocument(settingsFile(agent));
    std::error_code error;
    return Status{
        .connected = AgentHookInstaller::isInstalled(document ? &*document : nullptr, agent),
        .agentFound = std::filesystem::exists(configFolder(agent), error),
        .settingsPath = tildePath(settingsFile(agent)),
    };
}

bool anyConnected() {
    for (AgentKind agent : allCases<AgentKind>())
        if (status(agent).connected) return true;
    return false;
}

std::expected<void, SetupError> writeScript(const std::filesystem::path& appExecutable) {
    std::filesystem::path file = scriptPath();
    std::filesystem::path folder = file.parent_path();
    if (auto made = createFolders(folder); !made) return made;
    if (auto owned = ensureOwnedFolder(folder); !owned) return owned;
    // The parent counts too: whoever can write to it could rename the checked folder and put
    // another in its place.
    if (auto owned = ensureOwnedFolder(folder.parent_path()); !owned) return owned;

    std::string text = AgentHookInstaller::script(appExecutable.string());
    auto existing = FileIO::readFile(file);
    if (!existing || *existing != text) {
        auto written = FileIO::writeFileAtomically(file, text, 0755, true);
        if (!written) return failure(written.error());
    }
    // Runs even when the text was unchanged, so a script that lost its execute bit gets it back.
    if (::chmod(file.c_str(), 0755) != 0) return failure(errnoText("Could not make executable", file));
    return {};
}

// An empty optional means there is no content to preserve and editing may start from nothing; an
// error means the file must stay as it is.
std::expected<std::optional<JSONValue>, SetupError> loadForEditing(const std::filesystem::path& file) {
    auto bytes = FileIO::readFile(file);
    if (!bytes) {
        // Only a file that is not there counts as empty: one we cannot read must not be replaced.
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0 || errno != ENOENT)
            return failure("Could not read " + tildePath(file) + ", so BrimletBrimlet left it alone.");
        return std::optional<JSONValue>();
    }
    std::string text = UTF8::replacingInvalid(*bytes);
    if (AgentText::trimmed(text).empty()) return std::optional<JSONValue>();
    std::expected<std::optional<JSONValue>, SetupError> result(JSONValue::parse(text));
    // A failed parse leaves an empty optional, which callers would take for a missing file and
    // overwrite, so it becomes an error here. Valid JSON of another shape, such as [], is refused
    // too.
    if (!*result || !(*result)->isObject())
        return std::unexpected(SetupError{SetupError::Kind::unreadable, tildePath(file)});
    return result;
}

std::expected<void, SetupError> save(const JSONValue& document, const std::filesystem::path& file, bool backUp) {
    if (auto made = createFolders(file.parent_path()); !made) return made;
    std::filesystem::path backup = backupPath(file);
    std::error_code error;
    // An existing backup is left alone, so a later edit does not replace the earlier copy with a
    // file that already holds our entries.
    if (backUp && !std::filesystem::exists(backup, error)) {
        // The backup keeps the original's permissions: settings may hold secrets.
        struct stat info {};
        auto bytes = FileIO::readFile(file);
        if (!bytes || ::stat(file.c_str(), &info) != 0)
            return failure("Could not back up " + tildePath(file) + ", so BrimletBrimlet left it alone.");
        auto copied = FileIO::writeFileAtomically(backup, *bytes, info.st_mode & 07777, true);
        if (!copied)
            return failure("Could not back up " + tildePath(file) +
                           ", so BrimletBrimlet left it alone: " + copied.error());
    }
    auto written = FileIO::writeFileAtomically(file, document.jsonString(true) + "\n");
    if (!written) return failure(written.error());
    return {};
}

std::expected<void, SetupError> connect(AgentKind agent, const std::filesystem::path& appExecutable) {
    // The script comes first, so the settings are not pointed at it when it could not be written.
    if (auto script = writeScript(appExecutable); !script) return script;
    std::filesystem::path file = resolved(settingsFile(agent));
    auto document = loadForEditing(file);
    if (!document) return std::unexpected(document.error());
    std::string command = AgentHookInstaller::command(scriptPath().string(), agent);
    const JSONValue* current = *document ? &**document : nullptr;
    // A missing or blank file gives a null document, and then there is nothing to back up.
    return save(AgentHookInstaller::install(current, agent, command), file, current != nullptr);
}

std::expected<void, SetupError> disconnect(AgentKind agent) {
    std::filesystem::path file = resolved(settingsFile(agent));
    auto document = loadForEditing(file);
    if (!document) return std::unexpected(document.error());
    // Without a document there are no entries to remove, which counts as success. The script is
    // not deleted in either case, because both agents share its path.
    if (!*document) return {};
    return save(AgentHookInstaller::uninstall(**document), file, true);
}

// Installing into no document gives the same JSON that connect saves when the settings file is
// absent.
std::string manualSnippet(AgentKind agent) {
    std::string command = AgentHookInstaller::command(scriptPath().string(), agent);
    return AgentHookInstaller::install(nullptr, agent, command).jsonString(true);
}

}  // namespace brimlet::AgentHookSetup
