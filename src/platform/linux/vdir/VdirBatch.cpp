/*
 * Stages creates, replacements and deletes for one folder, then applies them in a single pass that
 * either completes or is rolled back as far as the file system allows. Staging only records
 * changes in memory; commit() touches the disk through the VdirFileOperations it is given. It
 * first compares each file's present stamp with the staged base, then applies the changes, keeping
 * a list of those done for the undo. The batch is not emptied by a commit.
 */
#include "platform/linux/vdir/VdirBatch.h"

#include <algorithm>

namespace brimlet {

void VdirBatch::create(std::string name, std::string bytes) {
    changes_.push_back({Change::Kind::create, std::move(name), std::nullopt, {}, std::move(bytes)});
}

void VdirBatch::replace(std::string name, VdirFileStamp base, std::string original, std::string bytes) {
    changes_.push_back({Change::Kind::replace, std::move(name), base, std::move(original), std::move(bytes)});
}

void VdirBatch::remove(std::string name, VdirFileStamp base, std::string original) {
    changes_.push_back({Change::Kind::remove, std::move(name), base, std::move(original), {}});
}

// The bases are all checked before the first write, so a conflict leaves the folder untouched.
std::expected<VdirListing, VdirCommitError> VdirBatch::commit(VdirFileOperations& files) const {
    using Error = VdirCommitError;
    for (const auto& change : changes_) {
        if (!isVdirItemName(change.name))
            return std::unexpected(Error{Error::Kind::failed, "Not an item file name: " + change.name});
        auto current = files.stamp(folder_, change.name);
        // With a base, a missing file counts as a conflict too, since an empty optional differs
        // from any stamp. Without one, any stamp found is a conflict.
        if (change.base ? current != change.base : current.has_value())
            return std::unexpected(Error{Error::Kind::conflict, "Changed by another program: " + change.name});
    }

    // Writes first, deletes last: a failure then never leaves a task's
    // reminder deleted while its replacement is missing.
    std::vector<const Change*> order;
    for (const auto& change : changes_)
        if (change.kind != Change::Kind::remove) order.push_back(&change);
    for (const auto& change : changes_)
        if (change.kind == Change::Kind::remove) order.push_back(&change);

    std::vector<const Change*> applied;
    // Newest first; results are ignored, so the caller gets the error that stopped the commit.
    auto undo = [&] {
        for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
            const Change& done = **it;
            if (done.kind == Change::Kind::create)
                (void)files.remove(folder_, done.name);
            else
                (void)files.writeAtomically(folder_, done.name, done.original);
        }
    };
    for (const Change* change : order) {
        std::expected<void, std::string> result;
        if (change->kind == Change::Kind::remove) {
            result = files.remove(folder_, change->name);
        } else if (auto written = files.writeAtomically(folder_, change->name, change->bytes); !written) {
            result = std::unexpected(written.error());
        }
        if (!result) {
            undo();
            return std::unexpected(Error{Error::Kind::failed, result.error()});
        }
        // Recorded only after success, so undo() never touches the change that failed.
        applied.push_back(change);
    }
    auto listing = VdirListing::of(folder_);
    // The changes are in place by now, so a failed listing gives an empty one, not an error.
    if (!listing) return VdirListing{};
    return std::move(*listing);
}

}  // namespace brimlet
