/*
 * Checks what ArtworkLoader accepts as a cover and how it answers, with files in a temporary
 * folder and a small HTTP server on the local host. The reading and decoding functions are called
 * directly, while whole loads go through a helper that turns the callback into a return value. A
 * refused address still gets an answer, a null image, so an empty optional here means that no
 * answer came. Only a load that has been replaced stays silent.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <optional>

#include "app/panel/ArtworkLoader.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

QByteArray png(QSize size, QColor colour = Qt::red) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore holds the whole PNG once save
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Loads and waits for the answer.
std::optional<QImage> load(ArtworkLoader& loader, const std::string& address) {
    std::optional<QImage> result;
    loader.load(address, [&](QImage image) { result = std::move(image); });
    // The macro leaves its function with a plain return when time runs out, which only compiles in
    // a function returning void, hence the lambda. The result then stays empty for the caller's
    // assertion to catch.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000); }();
    return result;
}

TEST(ArtworkLoader, OnlyRegularFilesOfBoundedSizeAreRead) {
    TempDir folder;
    writeFile(folder / "cover.png", png({64, 64}).toStdString());
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    // One byte over the limit, the smallest size that must be refused.
    writeFile(folder / "big.bin", std::string(ArtworkLoader::maximumBytes + 1, 'x'));

    EXPECT_TRUE(ArtworkLoader::readRegularFile((folder / "cover.png").string()));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(ArtworkLoader::readRegularFile((folder / "fifo").string()));  // no writer: must not wait for one
    EXPECT_FALSE(ArtworkLoader::readRegularFile("/dev/zero"));                 // endless: must not fill memory
    EXPECT_FALSE(ArtworkLoader::readRegularFile((folder / "big.bin").string()));
    EXPECT_FALSE(ArtworkLoader::readRegularFile((folder / "missing").string()));

    ArtworkLoader loader;
    auto image = load(loader, "file://" + (folder / "cover.png").string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(64, 64));
    for (std::string address : {"file://" + (folder / "fifo").string(), std::string("file:///dev/zero"),
                                std::string("ftp://example.invalid/a.png"), std::string("data:image/png;base64,AAAA"),
                                std::string("not a url")}) {
        // The same loader is used throughout, so a refusal must also leave it ready for the next
        // address.
        auto refused = load(loader, address);
        ASSERT_TRUE(refused) << address;
        EXPECT_TRUE(refused->isNull()) << address;
    }
}

TEST(ArtworkLoader, LargeCoversAreScaledDownAndGarbageDecodesToNothing) {
    // Both sides are tested against the limit, so the longer one decides the scale.
    QImage image = ArtworkLoader::decode(png({3000, 1500}));
    EXPECT_LE(image.width(), ArtworkLoader::maximumSide);
    EXPECT_LE(image.height(), ArtworkLoader::maximumSide);
    EXPECT_FALSE(image.isNull());
    // Starts like a PNG and then breaks off; the length is given so that exactly these 12 bytes
    // are taken.
    EXPECT_TRUE(ArtworkLoader::decode(QByteArray("\x89PNG garbage", 12)).isNull());
}

TEST(ArtworkLoader, DownloadsAreCappedAndAReplacedLoadNeverAnswers) {
    // Serves a cover at /cover.png and an endless body everywhere else.
    QTcpServer server;
    // Port 0 lets the system pick a free one, which is read back for the address below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray cover = png({32, 32}, Qt::green);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        // One signal can stand for several waiting connections, so all of them are taken.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, cover] {
                QByteArray request = socket->readAll();
                if (request.startsWith("GET /cover.png")) {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(cover.size()) +
                                  "\r\nConnection: close\r\n\r\n" + cover);
                    socket->disconnectFromHost();
                    return;
                }
                // No Content-Length is sent, so the client cannot refuse by the header and has to
                // count the bytes as they arrive.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n\r\n");
                // A child of the socket, so it stops when the socket is deleted on disconnect.
                auto* pump = new QTimer(socket);
                QObject::connect(pump, &QTimer::timeout, socket, [socket] {
                    // Tops up only below 1 MiB, so at most about 1.25 MiB is queued here however
                    // slowly the client reads.
                    if (socket->bytesToWrite() < (1 << 20)) socket->write(QByteArray(256 * 1024, 'z'));
                });
                pump->start(1);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    std::string base = "http://127.0.0.1:" + std::to_string(server.serverPort());

    ArtworkLoader loader;
    auto endless = load(loader, base + "/endless");
    ASSERT_TRUE(endless);
    EXPECT_TRUE(endless->isNull());

    bool replacedAnswered = false;
    // Not waited for: the next load on the same loader replaces it before the event loop has
    // turned.
    loader.load(base + "/endless", [&](QImage) { replacedAnswered = true; });
    auto image = load(loader, base + "/cover.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(32, 32));
    // Time for a late answer from the replaced load to arrive and be noticed.
    QTest::qWait(200);
    EXPECT_FALSE(replacedAnswered);
}

}  // namespace
}  // namespace brimlet::test
