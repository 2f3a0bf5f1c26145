/*
 * Fetches cover images, one at a time, and hands the result to a callback. load() reads a local
 * file directly or starts an HTTP request, decodeLater() decodes the bytes on the thread pool, and
 * finish() delivers on the main thread. A generation number, raised by cancel() and so by every
 * load(), travels along with the work, and finish() drops results whose number is out of date.
 */
#include "app/panel/ArtworkLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include "platform/Platform.h"

namespace brimlet {

ArtworkLoader::ArtworkLoader(QObject* parent) : QObject(parent) {}

ArtworkLoader::~ArtworkLoader() {
    cancel();
}

void ArtworkLoader::cancel() {
    // Makes every result still under way out of date; a decode already running goes on, but its
    // image is dropped.
    ++generation_;
    done_ = {};
    fetch_.reset();
}

std::optional<QByteArray> ArtworkLoader::readRegularFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // Checks the opened descriptor rather than the path, so the file examined is the one read.
    // Exactly maximumBytes still passes.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maximumBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(info.st_size));
    qsizetype got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        // End of file or an error ends the loop; a file that shrank since fstat gives fewer bytes,
        // and the resize below cuts the unfilled tail.
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

QImage ArtworkLoader::decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // Formats that state their size are scaled while decoding, 3000 by 1500 to 600 by 300; the
    // check after reading catches those that do not.
    if (size.isValid() && (size.width() > maximumSide || size.height() > maximumSide))
        reader.setScaledSize(size.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // Scaling keeps an indexed or two-colour format, which smooth scaling
    // turns into noise: covers are kept in full colour.
    if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull() && (image.width() > maximumSide || image.height() > maximumSide))
        image = image.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void ArtworkLoader::load(const std::string& address, std::function<void(QImage)> done) {
    cancel();
    done_ = std::move(done);
    // Taken after cancel(), which has just raised it.
    uint64_t generation = generation_;
    QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("file") || (scheme.isEmpty() && address.starts_with('/'))) {
        // A bare path is opened as written, while a file URL has its percent escapes decoded
        // first.
        auto bytes = readRegularFile(scheme.isEmpty() ? address : url.toLocalFile().toStdString());
        if (!bytes) return finish({}, generation);
        return decodeLater(std::move(*bytes), generation);
    }
    // A refused address calls `done` with a null image before load() returns.
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return finish({}, generation);

    HttpFetcher::Request request{
        .url = url,
        .transferTimeoutMs = timeoutMilliseconds,
        .maximumBytes = maximumBytes,
        .boundDeclaredSize = true,
    };
    QPointer<ArtworkLoader> self(this);
    fetch_ = Platform::httpFetcher().get(request, [self, generation](HttpFetcher::Response response) {
        if (!self || generation != self->generation_) return;
        self->fetch_.reset();
        if (response.failed) return self->finish({}, generation);
        if (response.body.size() > maximumBytes) return self->finish({}, generation);
        self->decodeLater(std::move(response.body), generation);
    });
}

void ArtworkLoader::decodeLater(QByteArray bytes, uint64_t generation) {
    QPointer<ArtworkLoader> self(this);
    QThreadPool::globalInstance()->start([self, bytes = std::move(bytes), generation] {
        QImage image = decode(bytes);
        // Posted to the application object, since the loader may be gone by now; `self` is tested
        // only on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, image = std::move(image), generation] {
                if (self) self->finish(image, generation);
            },
            Qt::QueuedConnection);
    });
}

void ArtworkLoader::finish(QImage image, uint64_t generation) {
    if (generation != generation_ || !done_) return;
    // Emptied before the call, so the callback can start another load() without losing its new
    // `done_`.
    auto done = std::move(done_);
    done_ = {};
    done(std::move(image));
}

}  // namespace brimlet
