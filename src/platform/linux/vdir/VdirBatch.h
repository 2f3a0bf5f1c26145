#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/vdir/VdirFileOperations.h"
#include "platform/linux/vdir/VdirListing.h"

namespace brimlet {

// Why a commit did nothing (or undid what it did).
struct VdirCommitError {
    enum class Kind {
        conflict,  // a file to be replaced or deleted changed since the scan: scan again
        failed,    // a write or delete failed; what was already placed was taken back
    };
    Kind kind = Kind::failed;
    std::string message;
};

// Writes and deletes of one collection, staged and applied together at
// commit. Each change names the version of the file it was computed from (the
// scan's), so a peer's edit made after the scan is never overwritten: the
// commit checks every base first and changes nothing on a mismatch.
class VdirBatch {
public:
    explicit VdirBatch(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }
    bool isEmpty() const { return changes_.empty(); }
    size_t size() const { return changes_.size(); }

    // A new item file: the name must not exist at commit.
    void create(std::string name, std::string bytes);
    // Replaces a scanned file; `original` is its content as scanned, written
    // back if the commit has to be undone.
    void replace(std::string name, VdirFileStamp base, std::string original, std::string bytes);
    void remove(std::string name, VdirFileStamp base, std::string original);

    // Checks every base, then writes (each atomically) and deletes. On a
    // failure midway, new files already placed are removed and replaced or
    // deleted ones restored, so the next run finds the folder as it was.
    // Gives the folder's listing after the commit (to tell our own changes
    // from a peer's when the watcher fires).
    std::expected<VdirListing, VdirCommitError> commit(
        VdirFileOperations& files = VdirFileOperations::standard()) const;

private:
    struct Change {
        enum class Kind { create, replace, remove } kind;
        std::string name;
        std::optional<VdirFileStamp> base;
        std::string original;
        std::string bytes;
    };
    std::filesystem::path folder_;
    std::vector<Change> changes_;
};

}  // namespace brimlet
