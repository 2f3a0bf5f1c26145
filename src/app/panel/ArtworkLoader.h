#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/HttpFetcher.h"


namespace brimlet {

// Loads a player's cover from its address, which is outside input: a local
// file only when it is a regular file (opened without blocking, so a FIFO or
// a device never hangs the application), http and https with a size cap and
// a timeout, nothing else. Decoding runs off the main thread within
// QImageReader's allocation limit, scaled down to at most `maximumSide`.
class ArtworkLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maximumBytes = 8 << 20;
    static constexpr int maximumSide = 600;
    static constexpr int timeoutMilliseconds = 10'000;

    explicit ArtworkLoader(QObject* parent = nullptr);
    ~ArtworkLoader() override;

    // Replaces any load in progress; `done` gets the image (null when it
    // could not be had) on the main thread, never for a replaced load.
    void load(const std::string& address, std::function<void(QImage)> done);
    void cancel();

    // The bytes of a regular local file of at most `maximumBytes`.
    static std::optional<QByteArray> readRegularFile(const std::string& path);
    static QImage decode(const QByteArray& bytes);

private:
    void decodeLater(QByteArray bytes, uint64_t generation);
    void finish(QImage image, uint64_t generation);

    std::unique_ptr<HttpFetcher::Fetch> fetch_;
    std::function<void(QImage)> done_;
    uint64_t generation_ = 0;
};

}  // namespace brimlet
