#pragma once

#include <cstdint>
#include <string>

namespace brimlet {

// Zip archives of files and folders.
class Archiver {
public:
    virtual ~Archiver() = default;

    // Writes a zip at `archive` (which may exist, empty) whose top entry is
    // `source` itself, a file or a whole folder.
    virtual bool compress(const std::string& source, const std::string& archive) = 0;
    // Extracts into the existing folder `folder`. Entries that would land
    // outside it, replace a file or exceed the size cap are refused, and any
    // refusal makes the extraction fail.
    virtual bool extract(const std::string& archive, const std::string& folder) = 0;
};

}  // namespace brimlet
