/*
 * Copies, zips, unzips and converts files by one pattern: choose an output folder, claim a free
 * name there as an empty file or folder, fill the claim, and remove it again when filling fails.
 * The functions keep no state between calls and report failure as an empty optional; copyIntoTray
 * instead hands back the source path. They block until the disk work is done, and the claim has to
 * come before the writing, since the copy and archive steps write to a path that already exists.
 */
#include "app/items/TrayFileWork.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "app/items/ImageConverter.h"
#include "core/items/ItemID.h"
#include "core/items/ItemPath.h"
#include "core/items/TrayLogic.h"
#include "platform/Archiver.h"

namespace brimlet::TrayFileWork {

namespace fs = std::filesystem;

namespace {

// The link itself is looked at, not its target, so a dangling link still counts as a taken name.
bool existsAt(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// "Report.pdf" splits into "Report" and "pdf", by the one rule of ItemPath.
std::pair<std::string, std::string> split(const std::string& name) {
    return {ItemPath::baseName(name), ItemPath::extension(name)};
}

void removeAll(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Copies a file or a whole folder onto a claimed path (an empty file or
// folder), links as links.
bool copyOnto(const std::string& source, const std::string& claimed) {
    // The source is examined without following links; otherwise a link to a folder would be copied
    // as that folder's whole contents.
    std::error_code ec;
    auto status = fs::symlink_status(source, ec);
    if (ec) return false;
    if (fs::is_directory(status)) {
        fs::copy(source, claimed, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        return !ec;
    }
    if (fs::is_symlink(status)) {
        // A symlink cannot be created over an existing name, so the empty claim has to go first.
        fs::remove(claimed, ec);
        fs::copy_symlink(source, claimed, ec);
        return !ec;
    }
    fs::copy_file(source, claimed, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

// Copies onto a free name in `folder`; the copy's path, or nothing.
std::optional<std::string> copyInto(const std::string& source, const std::string& folder) {
    std::error_code ec;
    bool isFolder = fs::is_directory(fs::symlink_status(source, ec));
    auto [base, ext] = split(ItemPath::lastComponent(source));
    // A folder's name is kept whole, dots included, so a second "Site.v2" is numbered at its end
    // and not before ".v2".
    if (isFolder) ext.clear();
    auto claimed = claimUniquePath(folder, isFolder ? ItemPath::lastComponent(source) : base, ext,
                                   isFolder ? Claim::folder : Claim::file);
    if (!claimed) return std::nullopt;
    if (copyOnto(source, *claimed)) return claimed;
    // Takes away the claim along with whatever part of the copy was already written.
    removeAll(*claimed);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> claimUniquePath(const std::string& directory, const std::string& baseName,
                                           const std::string& ext, Claim claim) {
    std::set<std::string> lost;  // names another process took between the test and the claim
    for (int attempt = 0; attempt < TrayLogic::uniquePathLimit; ++attempt) {
        auto candidate = TrayLogic::uniquePath(
            directory, baseName, ext, [&](const std::string& path) { return lost.contains(path) || existsAt(path); });
        if (!candidate) return std::nullopt;
        if (claim == Claim::folder) {
            // mkdir, like O_EXCL below, tests and creates in one step, so two processes cannot
            // both win the same name.
            if (::mkdir(candidate->c_str(), 0777) == 0) return candidate;
        } else {
            int fd = ::open(candidate->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                return candidate;
            }
        }
        // Still the errno of the failed mkdir or open. Only a name taken meanwhile is worth
        // another round; a missing folder or a denied permission would fail for the next name too.
        if (errno != EEXIST) return std::nullopt;
        // Remembered so that the next round passes over this name even if the other process has
        // removed it by then.
        lost.insert(*candidate);
    }
    return std::nullopt;
}

std::string outputFolder(const std::string& path, const std::string& trayFolder) {
    std::string folder = ItemPath::deletingLastComponent(path);
    if (::access(folder.c_str(), W_OK) == 0) return folder;
    return trayFolder;
}

std::vector<std::string> copyIntoTray(const std::vector<std::string>& paths, const std::string& trayFolder) {
    std::error_code ec;
    fs::create_directories(trayFolder, ec);
    std::vector<std::string> taken;
    for (const auto& path : paths) {
        if (ItemPath::isInside(path, trayFolder)) {
            taken.push_back(path);
            continue;
        }
        // One result per input, in the input's order, whether the copy succeeded or not.
        taken.push_back(copyInto(path, trayFolder).value_or(path));
    }
    return taken;
}

std::optional<std::string> compress(Archiver& archiver, const std::vector<std::string>& sources,
                                    const std::string& trayFolder) {
    if (sources.empty()) return std::nullopt;
    std::string folder = outputFolder(sources.front(), trayFolder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A single "Report.pdf" becomes "Report.zip"; several sources share the name "Archive".
    std::string name = sources.size() == 1 ? ItemPath::baseName(ItemPath::lastComponent(sources.front())) : "Archive";
    if (name.empty()) name = "Archive";
    auto archive = claimUniquePath(folder, name, "zip", Claim::file);
    if (!archive) return std::nullopt;
    bool ok = false;
    if (sources.size() == 1) {
        ok = archiver.compress(sources.front(), *archive);
    } else {
        // Several sources are gathered under one top folder first, as the archiver is given a
        // single path. The fresh ID keeps simultaneous runs apart.
        std::string staging = ItemPath::appending(trayFolder, ".staging-" + ItemID::make());
        std::string top = ItemPath::appending(staging, name);
        fs::create_directories(top, ec);
        bool copied = !ec;
        // copyInto stands before the && so that each source is tried even after a failure; one
        // failure still leaves copied false to the end.
        for (const auto& source : sources) copied = copyInto(source, top).has_value() && copied;
        ok = copied && archiver.compress(top, *archive);
        removeAll(staging);
    }
    if (ok) return archive;
    removeAll(*archive);  // never leave a broken archive behind a beep
    return std::nullopt;
}

std::optional<std::string> extract(Archiver& archiver, const std::string& archive, const std::string& trayFolder) {
    std::string folder = outputFolder(archive, trayFolder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string base = ItemPath::baseName(ItemPath::lastComponent(archive));
    auto target = claimUniquePath(folder, base, "", Claim::folder);
    if (!target) return std::nullopt;
    if (!archiver.extract(archive, *target)) {
        removeAll(*target);  // a refused or failed extraction leaves no partial folder
        return std::nullopt;
    }

    std::vector<TrayLogic::ExtractedEntry> entries;
    // An error on opening or advancing ends the loop with ec set, which the check after it picks
    // up.
    for (fs::directory_iterator it(*target, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // is_directory follows links, so a link to a folder is ruled out separately and does not
        // count as a folder.
        entries.push_back({it->path().filename().string(), it->is_directory(typeError) && !it->is_symlink(typeError)});
    }
    // With an incomplete listing it cannot be told whether the folder stands alone, so the
    // extraction is kept as it is.
    if (ec) return target;
    auto inner = TrayLogic::folderToFlatten(entries);
    if (!inner) return target;
    // Claimed while the extraction folder still exists, so "Photos" inside
    // "Photos" moves up as "Photos 2"; rename replaces the empty claim.
    auto moved = claimUniquePath(folder, *inner, "", Claim::folder);
    if (!moved) return target;
    // When the move fails, the empty claim is removed and the unflattened folder remains a valid
    // result.
    if (::rename(ItemPath::appending(*target, *inner).c_str(), moved->c_str()) != 0) {
        ::rmdir(moved->c_str());
        return target;
    }
    // The inner folder has already moved out; this deletes the outer one with whatever was left
    // beside it.
    removeAll(*target);
    return moved;
}

std::optional<std::string> convert(const std::string& source, ConvertibleFormat format, const std::string& trayFolder) {
    std::string folder = outputFolder(source, trayFolder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    auto output = claimUniquePath(folder, ItemPath::baseName(ItemPath::lastComponent(source)),
                                  std::string(ConvertibleFormatInfo::fileExtension(format)), Claim::file);
    if (!output) return std::nullopt;
    if (ImageConverter::convert(source, *output, format)) return output;
    removeAll(*output);
    return std::nullopt;
}

}  // namespace brimlet::TrayFileWork
