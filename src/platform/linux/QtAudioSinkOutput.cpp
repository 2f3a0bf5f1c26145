/*
 * Plays sound that a callback renders on demand, on the default output device. start() checks the
 * device and the format, then builds a stream that owns a thread; the sink and the source it pulls
 * from are created and deleted there, through calls that block the caller until they are done.
 * Samples go from the callback through the source into the sink, and destroying the stream ends
 * the playback.
 */
#include "platform/linux/QtAudioSinkOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

namespace brimlet {

namespace {

// An endless source: every read renders as many whole frames as asked for.
class RenderDevice final : public QIODevice {
public:
    RenderDevice(AudioOutput::Render render, int channels) : render_(std::move(render)), channels_(channels) {}

    bool isSequential() const override { return true; }
    // A fixed promise of 4096 frames, 32768 bytes in stereo, so the source never looks exhausted
    // to whoever asks before reading.
    qint64 bytesAvailable() const override { return frameBytes() * 4096 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // Rounded down to whole frames: in stereo a frame takes 8 bytes, so a request for 1001
        // bytes renders 125 frames and returns 1000.
        qint64 frames = maxSize / frameBytes();
        if (frames <= 0) return 0;
        // QAudioSink hands buffers aligned for its sample format.
        render_(reinterpret_cast<float*>(data), static_cast<size_t>(frames), channels_);
        return frames * frameBytes();
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 frameBytes() const { return static_cast<qint64>(sizeof(float)) * channels_; }

    AudioOutput::Render render_;
    int channels_;
};

class SinkStream final : public AudioStream {
public:
    SinkStream() {
        // Functions invoked on this object run on the thread it belongs to; it has to move before
        // the first call, or the work would be tied to the creating thread.
        context_.moveToThread(&thread_);
        thread_.setObjectName(QStringLiteral("ambient-audio"));
        thread_.start(QThread::TimeCriticalPriority);
    }

    // Creates and starts the sink on the stream's thread.
    std::optional<std::string> open(const QAudioDevice& device, const QAudioFormat& format,
                                    AudioOutput::Render render) {
        // The lambda may capture locals by reference because the blocking call returns only after
        // it has run. Called from the stream's own thread, it would deadlock.
        std::optional<std::string> error;
        QMetaObject::invokeMethod(
            &context_,
            [&] {
                // QObjects belong to the thread that creates them, hence the creation in here and
                // not in the constructor.
                device_ = new RenderDevice(std::move(render), format.channelCount());
                device_->open(QIODevice::ReadOnly);
                sink_ = new QAudioSink(device, format);
                // About 100 ms ahead: enough against a busy machine, short
                // enough that fades still follow the volume closely.
                sink_->setBufferSize(format.bytesForDuration(100'000));
                // The buffer size has to be set before the start. At 48000 Hz in stereo, 100 ms
                // are 4800 frames or 38400 bytes.
                sink_->start(device_);
                // Starting in pull mode returns nothing, so a failure shows only in the error and
                // the state.
                if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState)
                    error = "The sound device could not be opened";
            },
            Qt::BlockingQueuedConnection);
        return error;
    }

    ~SinkStream() override {
        // The sink stops on its own thread, and only then does its source
        // (and the synthesizer behind it) go.
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                // Both pointers are still null when open() never ran.
                if (sink_) sink_->stop();
                delete sink_;
                delete device_;
                sink_ = nullptr;
                device_ = nullptr;
            },
            Qt::BlockingQueuedConnection);
        // Only now may the event loop end, since the call above needs it. The wait is required
        // because a QThread must not be destroyed while it runs.
        thread_.quit();
        thread_.wait();
    }

private:
    QThread thread_;
    QObject context_;
    QAudioSink* sink_ = nullptr;
    RenderDevice* device_ = nullptr;
};

}  // namespace

std::optional<std::string> QtAudioSinkOutput::unavailableReason() const {
    if (QMediaDevices::defaultAudioOutput().isNull()) return "No sound output device was found";
    return std::nullopt;
}

int QtAudioSinkOutput::preferredSampleRate() const {
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // 0 stands for no device.
    if (device.isNull()) return 0;
    return device.preferredFormat().sampleRate();
}

std::expected<std::unique_ptr<AudioStream>, std::string> QtAudioSinkOutput::start(int sampleRate, Render render) {
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return std::unexpected(std::string("No sound output device was found"));
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channelCount);
    format.setChannelConfig(QAudioFormat::ChannelConfigStereo);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format))
        return std::unexpected(std::string("The sound device does not play 32-bit float stereo"));
    auto stream = std::make_unique<SinkStream>();
    // On an error the stream is destroyed on the way out, which also ends its thread.
    if (auto error = stream->open(device, format, std::move(render))) return std::unexpected(*error);
    return stream;
}

}  // namespace brimlet
