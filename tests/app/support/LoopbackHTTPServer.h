#pragma once

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>
#include <vector>

namespace brimlet::test {

// A tiny HTTP/1.1 server on 127.0.0.1 for the tests' forecast and search
// answers: one request per connection, each answered by the handler after
// the response's delay. Runs on the Qt event loop of the test.
class LoopbackHTTPServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
    };
    struct Request {
        QString path;
        QUrlQuery query;
    };
    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHTTPServer(Handler handler);

    bool isListening() const { return server_.isListening(); }
    // "http://127.0.0.1:<port>"
    std::string address() const;
    const std::vector<Request>& requests() const { return requests_; }
    size_t count(const QString& path) const;
    void setHandler(Handler handler) { handler_ = std::move(handler); }

private:
    void serve(class QTcpSocket* socket);

    QTcpServer server_;
    Handler handler_;
    std::vector<Request> requests_;
};

}  // namespace brimlet::test
