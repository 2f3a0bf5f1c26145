#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <libical/ical.h>

#include "platform/linux/vdir/ICalDocument.h"
#include "platform/linux/vdir/VdirFileOperations.h"
#include "platform/linux/vdir/VdirListing.h"

namespace brimlet {

// One item file read by a scan: its bytes as read (the base of a later edit)
// and the version they came from (the base of the commit's conflict check).
struct VdirScannedFile {
    std::string name;
    VdirFileStamp stamp;
    std::string bytes;
    std::string uid;  // the master component's UID; "" for a file without one of the scanned kind
};

// A confirmed read of one collection: the folder listed, every `.ics` in it
// was read and parsed, and the listing was the same before and after. Only a
// confirmed scan may tell a caller that an item is gone.
struct VdirScan {
    std::filesystem::path folder;
    VdirListing listing;
    std::vector<VdirScannedFile> files;           // every item file, in name order
    std::map<std::string, std::string> uidIndex;  // UID -> file name; of two files with one UID the first counts

    // The scanned file holding the UID, or nullptr. The only way from an id
    // to a file: nothing ever builds a path from an id.
    const VdirScannedFile* fileForUID(const std::string& uid) const;

    // Reads the collection. `visit` sees each parsed file that holds a master
    // component of `kind` with a UID, in name order, on the calling thread
    // (the vdir thread: the document is libical's). A file holding only other
    // kinds (a VEVENT among the VTODOs) is skipped, not a failure; so is a
    // component without a UID, which nothing could link to. Any file that
    // cannot be opened, read or parsed, or a listing that changed meanwhile,
    // fails the scan with a readable reason.
    using Visitor = std::function<void(const VdirScannedFile& file, const ICalDocument& document)>;
    static std::expected<VdirScan, std::string> read(const std::filesystem::path& folder, icalcomponent_kind kind,
                                                     const Visitor& visit = {},
                                                     VdirFileOperations& files = VdirFileOperations::standard());
};

}  // namespace brimlet
