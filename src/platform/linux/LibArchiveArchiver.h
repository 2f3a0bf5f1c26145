#pragma once

#include <cstdint>

#include "platform/Archiver.h"

namespace brimlet {

// Zip archives through libarchive. Extraction never leaves the folder: no
// absolute names, no "..", no link whose target, read against the folder as
// it is on the disk (through links made before it, and those made after),
// leads outside, nothing written through one, no existing file replaced, no
// set-id bits, and at most `byteCap` bytes and the disk's free room written
// in all. A failed extraction takes back what it wrote.
class LibArchiveArchiver final : public Archiver {
public:
    static constexpr uint64_t defaultByteCap = uint64_t(16) << 30;  // 16 GiB

    explicit LibArchiveArchiver(uint64_t byteCap = defaultByteCap) : byteCap_(byteCap) {}

    bool compress(const std::string& source, const std::string& archive) override;
    bool extract(const std::string& archive, const std::string& folder) override;

private:
    uint64_t byteCap_;
};

}  // namespace brimlet
