/*
 * Renders audio into WAV files instead of a sound device. start() opens a numbered file and hands
 * it to a Writer, which pulls samples from the render callback, appends them and keeps the
 * header's sizes up to date. In real-time pacing the stream's thread drives the Writer by the
 * clock; in manual pacing renderFrames() drives it through a weak pointer. The stream owns the
 * Writer, so destroying the stream stops the pulling, completes the header and closes the file.
 */
#include "platform/linux/WavFileAudioOutput.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace brimlet {

namespace {

constexpr size_t chunkFrames = 1024;

// WAV numbers are stored lowest byte first; shifting gives that order on any host, so 18 becomes
// 12 00 in hex.
void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}
void putTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

// RIFF/WAVE with an IEEE-float fmt chunk, a fact chunk and the data chunk's
// header; `frames` fills in the sizes.
std::vector<uint8_t> wavHeader(int sampleRate, int channels, uint64_t frames) {
    // The cap leaves room for the 50 header bytes added to the RIFF size below, so that 32-bit sum
    // cannot wrap. One second at 48000 Hz in two channels is 384000 data bytes and a RIFF size of
    // 384050.
    uint32_t dataBytes = static_cast<uint32_t>(std::min<uint64_t>(frames * channels * 4, 0xffffffffu - 64));
    std::vector<uint8_t> h;
    putTag(h, "RIFF");
    putU32(h, 4 + (8 + 18) + (8 + 4) + 8 + dataBytes);
    putTag(h, "WAVE");
    putTag(h, "fmt ");
    // 16 bytes of basic format fields plus the two-byte extension length, which is written as 0
    // below.
    putU32(h, 18);
    putU16(h, 3);  // WAVE_FORMAT_IEEE_FLOAT
    putU16(h, static_cast<uint16_t>(channels));
    putU32(h, static_cast<uint32_t>(sampleRate));
    putU32(h, static_cast<uint32_t>(sampleRate * channels * 4));
    putU16(h, static_cast<uint16_t>(channels * 4));
    putU16(h, 32);
    putU16(h, 0);
    putTag(h, "fact");
    putU32(h, 4);
    putU32(h, static_cast<uint32_t>(frames));
    putTag(h, "data");
    putU32(h, dataBytes);
    return h;
}

}  // namespace

struct WavFileAudioOutput::Writer {
    Writer(std::FILE* file, int sampleRate, AudioOutput::Render render)
        : file(file), sampleRate(sampleRate), render(std::move(render)) {
        // Reserves the header's 58 bytes with zero frames, so samples start right behind it.
        writeHeader();
    }
    ~Writer() {
        writeHeader();
        std::fclose(file);
    }

    // Pulls and appends `frames` frames; returns how many were written.
    size_t write(size_t frames) {
        size_t done = 0;
        while (done < frames) {
            size_t n = std::min(chunkFrames, frames - done);
            render(buffer.data(), n, channelCount);
            // One item is a whole frame, so a short write shows up as a smaller count. The loop
            // then stops and that chunk is not counted. A request for 2500 frames runs as 1024,
            // 1024 and 452.
            if (std::fwrite(buffer.data(), sizeof(float) * channelCount, n, file) != n) break;
            done += n;
        }
        written += done;
        // The sizes are rewritten a few times a second, so a reader sees a
        // whole file without a flush on every pull.
        if (written - headerWritten >= static_cast<uint64_t>(sampleRate) / 4) writeHeader();
        return done;
    }

    void writeHeader() {
        headerWritten = written;
        std::vector<uint8_t> header = wavHeader(sampleRate, channelCount, written);
        long end = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        std::fwrite(header.data(), 1, header.size(), file);
        // On the first call `end` is 0 and the position must stay behind the new header. Later
        // calls return to the end, or the next samples would overwrite the first ones.
        if (end > static_cast<long>(header.size())) std::fseek(file, end, SEEK_SET);
        std::fflush(file);
    }

    std::FILE* file;
    int sampleRate;
    AudioOutput::Render render;
    uint64_t written = 0;
    uint64_t headerWritten = 0;
    std::array<float, chunkFrames * channelCount> buffer{};
};

namespace {

class WavStream final : public AudioStream {
public:
    WavStream(std::shared_ptr<WavFileAudioOutput::Writer> writer, bool realTime) : writer_(std::move(writer)) {
        if (realTime) thread_ = std::thread([this] { run(); });
    }
    ~WavStream() override {
        // The flag must be set before the join, or run() would never end. The join comes before
        // the members go, since the thread uses writer_; it may wait out one 20 ms sleep.
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    // Writes what a device would have played by now, every 20 ms.
    void run() {
        auto start = std::chrono::steady_clock::now();
        while (!stopping_) {
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The target comes from the total time since the start, so late wake-ups are caught up
            // and do not add up. At 1.5 s and 48000 Hz, 72000 frames are due; with 71040 written,
            // 960 are pulled.
            auto due = static_cast<uint64_t>(elapsed * writer_->sampleRate);
            if (due > writer_->written) writer_->write(due - writer_->written);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::shared_ptr<WavFileAudioOutput::Writer> writer_;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

}  // namespace

WavFileAudioOutput::WavFileAudioOutput(std::filesystem::path folder, Pacing pacing, int sampleRate)
    : folder_(std::move(folder)), pacing_(pacing), sampleRate_(sampleRate) {}

WavFileAudioOutput::~WavFileAudioOutput() = default;

std::optional<std::string> WavFileAudioOutput::unavailableReason() const {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // The folder's existence decides, not the error of creating it.
    if (!std::filesystem::is_directory(folder_, ec)) return "The sound file folder cannot be created";
    return std::nullopt;
}

std::expected<std::unique_ptr<AudioStream>, std::string> WavFileAudioOutput::start(int sampleRate, Render render) {
    if (auto reason = unavailableReason()) return std::unexpected(*reason);
    std::filesystem::path path = folder_ / ("ambient-" + std::to_string(streamCount_ + 1) + ".wav");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return std::unexpected(std::string("The sound file cannot be written"));
    // Counted after the file opened, so a failed start uses up no number.
    ++streamCount_;
    lastFile_ = path;
    auto writer = std::make_shared<Writer>(file, sampleRate, std::move(render));
    if (pacing_ == Pacing::manual) manualWriter_ = writer;
    return std::make_unique<WavStream>(std::move(writer), pacing_ == Pacing::realTime);
}

size_t WavFileAudioOutput::renderFrames(size_t frames) {
    // The lock keeps the Writer alive during the write; once the stream is gone it yields null and
    // 0 is returned.
    auto writer = manualWriter_.lock();
    return writer ? writer->write(frames) : 0;
}

}  // namespace brimlet
