#pragma once

#include <memory>

#include "platform/HttpFetcher.h"

class QNetworkAccessManager;

namespace brimlet {

// Qt Network's access manager, made on the first fetch (on the main thread),
// and its network information for reachability.
class QtHttpFetcher final : public HttpFetcher {
public:
    QtHttpFetcher();
    ~QtHttpFetcher() override;
    std::unique_ptr<Fetch> get(const Request& request, std::function<void(Response)> done) override;
    bool watchReachability(QObject* context, std::function<void()> online) override;

private:
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace brimlet
