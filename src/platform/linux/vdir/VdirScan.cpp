/*
 * Turns a vdir folder into an in-memory snapshot and accepts it only when the folder held still
 * throughout. The folder is listed, the listed files are read and parsed one by one, and a second
 * listing must equal the first. One failure discards everything gathered so far, so a caller gets
 * a full scan or a reason, not a partial result.
 */
#include "platform/linux/vdir/VdirScan.h"

namespace brimlet {

const VdirScannedFile* VdirScan::fileForUID(const std::string& uid) const {
    auto it = uidIndex.find(uid);
    if (it == uidIndex.end()) return nullptr;
    for (const auto& file : files)
        if (file.name == it->second) return &file;
    return nullptr;
}

std::expected<VdirScan, std::string> VdirScan::read(const std::filesystem::path& folder, icalcomponent_kind kind,
                                                    const Visitor& visit, VdirFileOperations& operations) {
    auto before = VdirListing::of(folder);
    if (!before) return std::unexpected(before.error());
    VdirScan scan;
    scan.folder = folder;
    for (const auto& entry : before->entries) {
        auto contents = operations.read(folder, entry.name);
        if (!contents) return std::unexpected(contents.error());
        // Replaced or rewritten between the listing and the read.
        if (contents->stamp != entry.stamp) return std::unexpected("Changed while reading: " + entry.name);
        auto document = ICalDocument::parse(contents->bytes);
        if (!document) return std::unexpected("Not an iCalendar file: " + (folder / entry.name).string());
        VdirScannedFile file{entry.name, contents->stamp, std::move(contents->bytes), document->uid(kind)};
        if (!file.uid.empty()) {
            // An existing index entry is left alone: if a.ics and b.ics share a UID, a.ics stays
            // indexed and b.ics is not visited, though it still joins the file list.
            bool first = scan.uidIndex.emplace(file.uid, file.name).second;
            if (first && visit) visit(file, *document);
        }
        scan.files.push_back(std::move(file));
    }
    // The stamp checks above can't show a file that was added, or one that changed after its own
    // read; comparing the two listings does.
    auto after = VdirListing::of(folder);
    if (!after) return std::unexpected(after.error());
    if (*after != *before) return std::unexpected("The folder changed while it was read: " + folder.string());
    scan.listing = std::move(*before);
    return scan;
}

}  // namespace brimlet
