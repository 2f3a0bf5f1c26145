/*
 * Locates the root folder, finds the collections in it and makes new ones. The path comes from the
 * setting or the default, and both searching and creating first check that the folder is there.
 * The search goes at most two levels down and tells a collection by the files it holds. A folder
 * that can't be listed ends the search with an error, while a missing name or colour file is
 * tolerated.
 */
#include "platform/linux/vdir/VdirStoreRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/settings/DefaultsStore.h"
#include "core/storage/BrimletCommand.h"
#include "core/storage/BrimletPaths.h"
#include "core/storage/FileIO.h"
#include "platform/linux/vdir/VdirListing.h"

namespace brimlet {

namespace {

constexpr std::string_view displayNameFile = "displayname";
constexpr std::string_view colorFile = "color";

// With followLink false, a link to a folder does not count as a folder. The root itself is checked
// with true and may be a link; the entries below it are checked with false, which also keeps the
// search from leaving the root or running in circles.
bool isDirectory(const std::filesystem::path& path, bool followLink) {
    struct stat info {};
    int result = followLink ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    return result == 0 && S_ISDIR(info.st_mode);
}

// The names of the visible entries of a folder.
std::expected<std::vector<std::string>, std::string> entryNames(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::unexpected("Can't list " + folder.string() + ": " + std::strerror(errno));
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure, and errno alone tells them apart. It is
    // cleared before every call, because adding a name to the vector may change it.
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        errno = 0;
    }
    // Saved before closedir, which may overwrite errno.
    int error = errno;
    ::closedir(dir);
    if (error != 0) return std::unexpected("Can't list " + folder.string() + ": " + std::strerror(error));
    std::sort(names.begin(), names.end());
    return names;
}

bool holdsItems(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        if (name == displayNameFile) return true;
        if (isVdirItemName(name) && !isDirectory(folder / name, false)) return true;
    }
    return false;
}

// A small text file of the collection (the display name, the colour),
// trimmed; nothing when missing, not a regular file, empty or too large.
std::optional<std::string> readSmallText(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a link in the last place of the path, and O_NONBLOCK keeps the open from
    // hanging on a pipe without a writer. The type is then checked on the descriptor, so the check
    // and the read concern the same file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    char buffer[4096];
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0) return std::nullopt;
    std::string text(buffer, static_cast<size_t>(got));
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::filesystem::path VdirStoreRoot::defaultPath() {
    return BrimletPaths::homeDirectory() / ".calendars";
}

VdirStoreRoot VdirStoreRoot::fromDefaults(const DefaultsStore& defaults) {
    if (auto value = defaults.object(settingKey)) {
        if (const std::string* text = value->asString(); text && !text->empty()) {
            std::filesystem::path path = BrimletPaths::expandTilde(*text);
            // A setting that spells out the default path counts as the default too, so
            // createIfDefault may create that folder.
            return VdirStoreRoot(path, path == defaultPath());
        }
    }
    return VdirStoreRoot(defaultPath(), true);
}

bool VdirStoreRoot::isAvailable() const {
    return isDirectory(path_, true);
}

std::expected<void, std::string> VdirStoreRoot::createIfDefault() const {
    if (isAvailable()) return {};
    if (!isDefault_) return std::unexpected("The calendars folder " + path_.string() + " is missing");
    return FileIO::createDirectories(path_);
}

VdirCollection VdirStoreRoot::describe(const std::filesystem::path& folder, std::string id) {
    VdirCollection collection{std::move(id), folder, {}, readSmallText(folder / std::string(colorFile))};
    // For a list with the id "account/work" and no usable name file, the fallback is the last part
    // of the path, "work".
    collection.displayName = readSmallText(folder / std::string(displayNameFile)).value_or(folder.filename().string());
    return collection;
}

std::expected<std::vector<VdirCollection>, std::string> VdirStoreRoot::collections() const {
    if (!isAvailable()) return std::unexpected("The calendars folder " + path_.string() + " is missing");
    auto top = entryNames(path_);
    if (!top) return std::unexpected(top.error());
    std::vector<VdirCollection> found;
    for (const auto& name : *top) {
        auto folder = path_ / name;
        if (!isDirectory(folder, false)) continue;
        auto inner = entryNames(folder);
        if (!inner) return std::unexpected(inner.error());
        // A folder that is itself a collection is not searched further, so its subfolders don't
        // appear as lists.
        if (holdsItems(folder, *inner)) {
            found.push_back(describe(folder, name));
            continue;
        }
        for (const auto& innerName : *inner) {
            auto list = folder / innerName;
            if (!isDirectory(list, false)) continue;
            auto items = entryNames(list);
            if (!items) return std::unexpected(items.error());
            if (holdsItems(list, *items)) found.push_back(describe(list, name + "/" + innerName));
        }
    }
    // Sorted names don't give sorted ids: "a" comes before "a-b", but its list "a/x" comes after
    // "a-b", since "-" sorts before "/".
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return found;
}

std::optional<VdirCollection> VdirStoreRoot::collection(std::string_view id) const {
    auto all = collections();
    if (!all) return std::nullopt;
    for (auto& collection : *all)
        if (collection.id == id) return std::move(collection);
    return std::nullopt;
}

std::expected<VdirCollection, std::string> VdirStoreRoot::createCollection(std::string_view displayName,
                                                                           std::string_view color) const {
    if (!isAvailable()) return std::unexpected("The calendars folder " + path_.string() + " is missing");
    std::string name = makeUUIDString();
    auto folder = path_ / name;
    // mkdir fails when the name is taken, so an existing folder is not adopted as the new
    // collection.
    if (::mkdir(folder.c_str(), 0700) != 0)
        return std::unexpected("Can't make " + folder.string() + ": " + std::strerror(errno));
    // The name file is what makes the still empty folder a collection for holdsItems, so failing
    // to write it fails the call. The colour is optional, and the result is read back from disk,
    // so a colour that was not written is absent from it.
    auto named = FileIO::writeFileAtomically(folder / std::string(displayNameFile), displayName);
    if (!named) return std::unexpected(named.error());
    if (!color.empty()) (void)FileIO::writeFileAtomically(folder / std::string(colorFile), color);
    return describe(folder, name);
}

}  // namespace brimlet
