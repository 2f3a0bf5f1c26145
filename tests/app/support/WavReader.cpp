#include "support/WavReader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace brimlet::test {

namespace {
uint32_t u32(const std::vector<char>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}
uint16_t u16(const std::vector<char>& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
}  // namespace

std::optional<WavContents> readWav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    WavContents wav;
    bool haveData = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = u32(bytes, at + 4);
        size_t body = at + 8;
        if (body + size > bytes.size()) return std::nullopt;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
            wav.format = u16(bytes, body);
            wav.channels = u16(bytes, body + 2);
            wav.sampleRate = static_cast<int>(u32(bytes, body + 4));
            wav.bitsPerSample = u16(bytes, body + 14);
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            wav.samples.resize(size / sizeof(float));
            if (!wav.samples.empty())  // an empty vector's data() may be null, which memcpy must not get
                std::memcpy(wav.samples.data(), bytes.data() + body, wav.samples.size() * sizeof(float));
            haveData = true;
            // The samples end the file as the output writes it; a stream still
            // playing has more after the sizes last written, which are not read.
            break;
        }
        at = body + size + (size & 1);
    }
    if (!haveData || wav.channels == 0) return std::nullopt;
    return wav;
}

}  // namespace brimlet::test
