/*
 * Exchanges small JSON records between processes through a folder tree. Writers go through write,
 * which first makes the target folder exist and private, then puts compact JSON in place
 * atomically, so a reader sees no half-written record. Readers go through readRecord, which turns
 * a missing, empty or malformed file into nothing. A request and its answer meet by name: both
 * paths come from fileName of the same id, one in the pending folder and one in the decisions
 * folder.
 */
#include "core/agents/AgentBridgeStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/storage/BrimletPaths.h"
#include "core/storage/FileIO.h"
#include "core/storage/JSONWriter.h"
#include "core/text/Text.h"

namespace brimlet {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
// Bridge files are a few kilobytes; anything far larger is not ours.
constexpr size_t kMaxFileBytes = 1024 * 1024;

// Creates every missing folder of the path as 0700, and takes group and
// other access away from the bridge's own folders when we own them.
std::expected<void, std::string> ensurePrivateFolder(const std::filesystem::path& folder,
                                                     const std::filesystem::path& bridgeRoot) {
    std::filesystem::path partial;
    for (const auto& component : folder) {
        partial /= component;
        struct stat existing {};
        if (::stat(partial.c_str(), &existing) == 0) continue;
        // Another process may create the same folder between the stat and the mkdir, so EEXIST is
        // not a failure.
        if (::mkdir(partial.c_str(), kFolderMode) != 0 && errno != EEXIST)
            return std::unexpected("Could not create " + partial.string() + ": " + std::strerror(errno));
    }
    // The loop accepts whatever exists at a path, even a plain file, so the full path is checked
    // here to be a folder.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::unexpected("Not a folder: " + folder.string());
    // lstat does not follow a symbolic link, so the target of a link keeps its mode. A folder
    // found as 0755 has the bits 055 under the mask 077 and becomes 0700.
    for (const auto& own : {bridgeRoot, folder}) {
        struct stat ownInfo {};
        if (::lstat(own.c_str(), &ownInfo) == 0 && S_ISDIR(ownInfo.st_mode) && ownInfo.st_uid == ::geteuid() &&
            (ownInfo.st_mode & 077) != 0)
            ::chmod(own.c_str(), ownInfo.st_mode & 0700);
    }
    return {};
}

template <class T>
std::optional<T> readRecord(const std::filesystem::path& path) {
    auto bytes = FileIO::readFile(path, kMaxFileBytes);
    if (!bytes || bytes->empty()) return std::nullopt;
    auto json = JSONValue::parse(*bytes);
    if (!json) return std::nullopt;
    auto record = fromJSON<T>(*json);
    if (!record) return std::nullopt;
    return std::move(*record);
}

void removeFile(const std::filesystem::path& path) {
    ::unlink(path.c_str());
}

// The paths are collected before they are returned, so callers can delete files without disturbing
// the iteration. A folder that does not exist yet gives an empty list.
std::vector<std::filesystem::path> entries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return out;
    for (const auto& entry : it) out.push_back(entry.path());
    return out;
}

}  // namespace

AgentBridgeStore AgentBridgeStore::standard() {
    return AgentBridgeStore(BrimletPaths::dataDirectory() / folderName);
}

std::string AgentBridgeStore::fileName(std::string_view id) {
    auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    };
    std::string name;
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // for ASCII.
    if (std::all_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // In ASCII only CR LF makes a character of two bytes, and neither is allowed.
        for (char c : id) {
            if (!allowed(c)) continue;
            name.push_back(c);
            if (name.size() == 80) break;
        }
    } else {
        // Characters are compared whole: a letter with a combining mark is not a letter of the set.
        for (const std::string& character : Text::graphemeClusters(id)) {
            // An "e" followed by U+0301 is one cluster of three bytes and is dropped whole; a
            // filter over bytes would keep the "e".
            if (character.size() != 1 || !allowed(character[0])) continue;
            name.push_back(character[0]);
            if (name.size() == 80) break;
        }
    }
    // The id "../.." has no allowed character and ends as "request.json", while "../a" becomes
    // "a.json".
    if (name.empty()) name = "request";
    return name + ".json";
}

std::filesystem::path AgentBridgeStore::pendingPath(std::string_view id) const {
    return directory_ / pendingName / fileName(id);
}

std::filesystem::path AgentBridgeStore::decisionPath(std::string_view id) const {
    return directory_ / decisionsName / fileName(id);
}

std::expected<void, AgentBridgeStore::Error> AgentBridgeStore::write(const JSONValue& json,
                                                                     const std::filesystem::path& path) const {
    auto folder = ensurePrivateFolder(path.parent_path(), directory_);
    if (!folder) return folder;
    auto text = JSONWriter::write(json, {.pretty = false, .escapeSlashes = true});
    if (!text) return std::unexpected(Error("The record could not be written as JSON"));
    return FileIO::writeFileAtomically(path, *text, kFileMode, true);
}

std::expected<void, AgentBridgeStore::Error> AgentBridgeStore::saveAppStatus(const AgentAppStatus& status) const {
    return write(toJSON(status), directory_ / appStatusName);
}

std::optional<AgentAppStatus> AgentBridgeStore::loadAppStatus() const {
    return readRecord<AgentAppStatus>(directory_ / appStatusName);
}

void AgentBridgeStore::removeAppStatus() const {
    removeFile(directory_ / appStatusName);
}

std::expected<void, AgentBridgeStore::Error> AgentBridgeStore::writePending(const AgentEvent& event) const {
    return write(toJSON(event), pendingPath(event.id));
}

void AgentBridgeStore::removePending(std::string_view id) const {
    removeFile(pendingPath(id));
}

std::vector<AgentEvent> AgentBridgeStore::loadPending() const {
    std::vector<AgentEvent> events;
    for (const auto& path : entries(directory_ / pendingName)) {
        if (path.extension() != ".json") continue;
        if (auto event = readRecord<AgentEvent>(path)) events.push_back(std::move(*event));
    }
    // Directory order is unspecified, so the events are sorted by date; events of equal date keep
    // the order in which they were listed.
    std::stable_sort(events.begin(), events.end(),
                     [](const AgentEvent& a, const AgentEvent& b) { return a.date < b.date; });
    return events;
}

std::expected<void, AgentBridgeStore::Error> AgentBridgeStore::writeDecision(const AgentDecisionRecord& record) const {
    return write(toJSON(record), decisionPath(record.id));
}

std::optional<AgentDecisionRecord> AgentBridgeStore::takeDecision(std::string_view id) const {
    auto path = decisionPath(id);
    auto record = readRecord<AgentDecisionRecord>(path);
    if (record) removeFile(path);
    return record;
}

void AgentBridgeStore::removeStaleDecisions(double olderThan, Date now) const {
    for (const auto& path : entries(directory_ / decisionsName)) {
        auto record = readRecord<AgentDecisionRecord>(path);
        // With olderThan at 60, a record 60 seconds old goes and one of 59 stays. A date later
        // than now gives a negative age, which stays for any positive limit.
        if (!record || now.secondsSince(record->date) >= olderThan) removeFile(path);
    }
}

}  // namespace brimlet
