#pragma once

#include <QByteArray>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace brimlet {

// HTTP GETs (the forecasts, the players' artwork), answered on the main
// thread. Redirects are followed only where they are no less safe.
class HttpFetcher {
public:
    struct Request {
        QUrl url;
        QByteArray userAgent;            // empty: the library's own
        int transferTimeoutMs = 0;       // without data for this long the fetch is aborted; 0: never
        qint64 maximumBytes = 0;         // a body growing beyond it is aborted; 0: no bound
        bool boundDeclaredSize = false;  // also abort at once when the declared size is beyond the bound
    };
    struct Response {
        std::optional<int> status;  // the HTTP status, when an answer came
        bool aborted = false;       // by the bound or the timeout
        bool failed = false;        // any error, an abort or an HTTP error status included
        QByteArray body;
    };
    // One fetch on its way: destroying it aborts it, and its callback is
    // then never called.
    class Fetch {
    public:
        virtual ~Fetch() = default;
    };

    virtual ~HttpFetcher() = default;
    // `done` runs once, on a later turn of the main loop.
    virtual std::unique_ptr<Fetch> get(const Request& request, std::function<void(Response)> done) = 0;
    // Calls `online` each time the system says the network is reachable
    // again, while `context` lives; false when nothing reports it.
    virtual bool watchReachability(QObject* context, std::function<void()> online) = 0;
};

}  // namespace brimlet
