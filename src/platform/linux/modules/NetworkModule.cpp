// The network module: Qt Network, loaded with the first forecast or artwork
// fetched from the web.
#include "platform/linux/QtHttpFetcher.h"

extern "C" __attribute__((visibility("default"))) brimlet::HttpFetcher* brimlet_make_http_fetcher() {
    return new brimlet::QtHttpFetcher();
}
