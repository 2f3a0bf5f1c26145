#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace brimlet::test {

// A WAV file of 32-bit float samples as the WAV output writes it.
struct WavContents {
    int format = 0;  // 3: IEEE float
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<float> samples;  // interleaved

    size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// Reads the fmt and data chunks, the samples as far as the data size says: a
// stream still being written reads up to the sizes it last wrote. Nothing
// when the file is not RIFF/WAVE.
std::optional<WavContents> readWav(const std::filesystem::path& path);

}  // namespace brimlet::test
