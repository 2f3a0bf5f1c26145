#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/vdir/VdirListing.h"

namespace brimlet {

// The bytes of one item file and the version of it that was read.
struct VdirFileContents {
    std::string bytes;
    VdirFileStamp stamp;
};

// Every file access of the vdir layer, in one place so that tests can make a
// read or a write fail (the tests run as root, where file modes stop nothing).
// The base class does the real work; a test double overrides what it breaks.
// Names are item names inside `folder` (see isVdirItemName), never paths.
class VdirFileOperations {
public:
    static constexpr size_t maxItemBytes = 1024 * 1024;

    virtual ~VdirFileOperations() = default;

    // The process's real file operations.
    static VdirFileOperations& standard();

    // Opens without following a link and without blocking (a FIFO or device
    // put in place of an item never hangs the scan); only a regular file of
    // at most `maxBytes` is read, whole.
    virtual std::expected<VdirFileContents, std::string> read(const std::filesystem::path& folder,
                                                              std::string_view name, size_t maxBytes = maxItemBytes);
    // The current version of the file; nothing when there is no regular file
    // of that name (a link or folder counts as none).
    virtual std::optional<VdirFileStamp> stamp(const std::filesystem::path& folder, std::string_view name);
    // Temporary file in the folder, fsync, rename over the name. Gives the
    // version written.
    virtual std::expected<VdirFileStamp, std::string> writeAtomically(const std::filesystem::path& folder,
                                                                      std::string_view name, std::string_view bytes);
    // Whether items may be written into the folder: not on a read-only
    // mount, writable for this process, and not marked read-only (no write
    // permission for anyone, as sync tools mark a shared list; root would
    // write it anyway).
    virtual bool isWritable(const std::filesystem::path& folder);
    virtual std::expected<void, std::string> remove(const std::filesystem::path& folder, std::string_view name);
};

}  // namespace brimlet
