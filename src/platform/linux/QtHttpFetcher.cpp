/*
 * Performs HTTP GETs on one shared network manager and returns a handle for each request. When a
 * reply finishes, its status, error and body are gathered into one Response for the caller's
 * callback; destroying the handle before that cancels the request, and the callback never runs.
 * Reachability is a separate path that reports when the machine comes online.
 */
#include "platform/linux/QtHttpFetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace brimlet {

namespace {

class ReplyFetch final : public HttpFetcher::Fetch {
public:
    explicit ReplyFetch(QNetworkReply* reply) : reply_(reply) {}
    ~ReplyFetch() override {
        // The reply deletes itself after finishing and the QPointer then reads null, so a handle
        // may outlive its reply.
        if (!reply_) return;
        // Disconnecting comes before abort(), which emits finished and would otherwise run the
        // callback from inside this destructor.
        reply_->disconnect();
        reply_->abort();
        reply_->deleteLater();
    }

private:
    QPointer<QNetworkReply> reply_;
};

}  // namespace

QtHttpFetcher::QtHttpFetcher() = default;
QtHttpFetcher::~QtHttpFetcher() = default;

std::unique_ptr<HttpFetcher::Fetch> QtHttpFetcher::get(const Request& r, std::function<void(Response)> done) {
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(r.url);
    if (!r.userAgent.isEmpty()) request.setHeader(QNetworkRequest::UserAgentHeader, r.userAgent);
    if (r.transferTimeoutMs > 0) request.setTransferTimeout(r.transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    if (r.maximumBytes > 0) {
        qint64 bound = r.maximumBytes;
        bool declared = r.boundDeclaredSize;
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, bound, declared](qint64 received,
                                                                                                  qint64 total) {
            // With a bound of 1000, a declared total of 5000 aborts at the first progress signal
            // if declared is set, else only once more than 1000 bytes have arrived. An unknown
            // total is -1 and never exceeds the bound. The abort still ends in the finished
            // handler, with aborted and failed both set.
            if (received > bound || (declared && total > bound)) reply->abort();
        });
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        reply->deleteLater();
        Response response;
        QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without an HTTP answer, as when the host is not found, the status keeps its default.
        if (status.isValid()) response.status = status.toInt();
        response.aborted = reply->error() == QNetworkReply::OperationCanceledError;
        response.failed = reply->error() != QNetworkReply::NoError;
        response.body = reply->readAll();
        done(std::move(response));
    });
    return std::make_unique<ReplyFetch>(reply);
}

bool QtHttpFetcher::watchReachability(QObject* context, std::function<void()> online) {
    // A desktop without a network-information backend reports nothing.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return false;
    auto* info = QNetworkInformation::instance();
    if (!info) return false;
    // Tied to the context object, so online is no longer called once that is destroyed.
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, context,
                     [online = std::move(online)](QNetworkInformation::Reachability r) {
                         if (r == QNetworkInformation::Reachability::Online) online();
                     });
    return true;
}

}  // namespace brimlet
