#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brimlet {

// One item file of a collection folder as the folder listed it.
struct VdirFileStamp {
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNanos = 0;
    friend bool operator==(const VdirFileStamp&, const VdirFileStamp&) = default;
};

struct VdirListingEntry {
    std::string name;  // the file name inside the collection folder, "<something>.ics"
    VdirFileStamp stamp;
    friend bool operator==(const VdirListingEntry&, const VdirListingEntry&) = default;
};

// The regular `.ics` files of one collection folder, sorted by name. Two
// listings taken around a scan that compare equal confirm that no file was
// added, removed, replaced or rewritten while it ran. Links, folders, hidden
// files and other names are not items and never listed.
struct VdirListing {
    std::vector<VdirListingEntry> entries;

    static std::expected<VdirListing, std::string> of(const std::filesystem::path& folder);

    const VdirListingEntry* find(std::string_view name) const;
    friend bool operator==(const VdirListing&, const VdirListing&) = default;
};

// Whether the name is one an item file may have: "<name>.ics", no slash, not
// hidden. Every name the layer writes or reads passes this test.
bool isVdirItemName(std::string_view name);

}  // namespace brimlet
