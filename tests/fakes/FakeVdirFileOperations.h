#pragma once

#include <functional>
#include <string>

#include "platform/linux/vdir/VdirFileOperations.h"

namespace brimlet::test {

// Real file operations with faults on demand: a write or delete that fails
// after a number of successes, and a hook run after each read (a peer that
// changes the folder in the middle of a scan).
class FakeVdirFileOperations : public VdirFileOperations {
public:
    int writesBeforeFailure = -1;  // -1: never fail
    int removesBeforeFailure = -1;
    int writes = 0;
    int removes = 0;
    std::function<void(std::string_view name)> afterRead;
    // Run before each version check of a commit: a peer writing after the scan.
    std::function<void(std::string_view name)> beforeStamp;

    std::expected<VdirFileContents, std::string> read(const std::filesystem::path& folder, std::string_view name,
                                                      size_t maxBytes) override {
        auto result = VdirFileOperations::read(folder, name, maxBytes);
        if (afterRead) afterRead(name);
        return result;
    }

    std::optional<VdirFileStamp> stamp(const std::filesystem::path& folder, std::string_view name) override {
        if (beforeStamp) beforeStamp(name);
        return VdirFileOperations::stamp(folder, name);
    }

    std::expected<VdirFileStamp, std::string> writeAtomically(const std::filesystem::path& folder,
                                                              std::string_view name, std::string_view bytes) override {
        if (writesBeforeFailure >= 0 && writes >= writesBeforeFailure) {
            writesBeforeFailure = -1;  // one fault; the undo that follows may write
            return std::unexpected("No space left on device (injected)");
        }
        ++writes;
        return VdirFileOperations::writeAtomically(folder, name, bytes);
    }

    std::expected<void, std::string> remove(const std::filesystem::path& folder, std::string_view name) override {
        if (removesBeforeFailure >= 0 && removes >= removesBeforeFailure) {
            removesBeforeFailure = -1;
            return std::unexpected("Input/output error (injected)");
        }
        ++removes;
        return VdirFileOperations::remove(folder, name);
    }
};

}  // namespace brimlet::test
