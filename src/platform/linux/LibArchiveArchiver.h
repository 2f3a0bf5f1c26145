#pragma once

#include <cstdint>

#include "platform/Archiver.h"

namespace brimlet {

// Zip archives through libarchive. Extraction never leaves the folder: no
// absolute names, no "..", nothing written through or to a link that
// points outside, no existing file replaced, no set-id bits, and at most
// `byteCap` bytes written in all.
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
