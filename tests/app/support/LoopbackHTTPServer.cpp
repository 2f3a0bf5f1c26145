/*
 * Accepts loopback connections and turns each request head into a recorded Request, a handler call
 * and a delayed JSON reply, after which the connection closes. All of it runs in socket and timer
 * callbacks, so nothing is answered while the test blocks without running the event loop.
 */
#include "support/LoopbackHTTPServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace brimlet::test {

LoopbackHTTPServer::LoopbackHTTPServer(Handler handler) : handler_(std::move(handler)) {
    // Port 0 lets the system pick a free port, which address() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Shared by the two callbacks below and freed when the socket disconnects.
            auto* buffer = new QByteArray;
            connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                delete buffer;
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // A head may arrive in pieces; nothing is parsed before its closing blank line.
                if (!buffer->contains("\r\n\r\n")) return;
                QByteArray line = buffer->left(buffer->indexOf("\r\n"));
                buffer->clear();
                QList<QByteArray> parts = line.split(' ');
                // "GET /search?q=a HTTP/1.1" splits into three parts, the middle one giving path
                // "/search" and query "q=a".
                QUrl target(QString::fromLatin1(parts.value(1)));
                Request request{target.path(), QUrlQuery(target)};
                requests_.push_back(request);
                Response response = handler_ ? handler_(request) : Response{404, {}, 0};
                // The client may hang up during the delay, which deletes the socket and nulls this
                // pointer.
                QPointer<QTcpSocket> guard(socket);
                QTimer::singleShot(response.delayMs, this, [guard, response] {
                    if (!guard) return;
                    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) +
                                      " Answer\r\nContent-Type: application/json\r\nContent-Length: " +
                                      QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
                    guard->write(head + response.body);
                    guard->disconnectFromHost();
                });
            });
        }
    });
}

std::string LoopbackHTTPServer::address() const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort());
}

size_t LoopbackHTTPServer::count(const QString& path) const {
    size_t n = 0;
    for (const auto& r : requests_)
        if (r.path == path) ++n;
    return n;
}

}  // namespace brimlet::test
