/*
 * Opens X connections ahead of need on a helper thread and hands them out one by one. prepare()
 * starts the work and leaves a future in the shared pool; the first open() after it collects the
 * result. When the pool is empty, open() connects directly.
 */
#include "platform/linux/X11ConnectionPool.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <vector>

namespace brimlet::X11ConnectionPool {

namespace {

struct Pool {
    std::mutex mutex;
    std::future<std::vector<xcb_connection_t*>> opening;
    std::vector<xcb_connection_t*> ready;
};

Pool& pool() {
    // Never deleted, so the pool stays usable during static destruction at exit.
    static Pool* instance = new Pool;
    return *instance;
}

}  // namespace

void prepare(int count) {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (p.opening.valid() || count <= 0) return;
    p.opening = std::async(std::launch::async, [count] {
        std::vector<xcb_connection_t*> opened;
        for (int i = 0; i < count; ++i) {
            xcb_connection_t* c = xcb_connect(nullptr, nullptr);
            opened.push_back(c);
            if (xcb_connection_has_error(c)) continue;
            // The extensions the backends ask about first, answered here
            // and kept by xcb with the connection.
            xcb_prefetch_extension_data(c, &xcb_input_id);
            // Both queries are sent before either answer is awaited, so they share one round trip.
            xcb_prefetch_extension_data(c, &xcb_xfixes_id);
            xcb_get_extension_data(c, &xcb_input_id);
            xcb_get_extension_data(c, &xcb_xfixes_id);
        }
        return opened;
    });
}

xcb_connection_t* open() {
    Pool& p = pool();
    {
        std::lock_guard lock(p.mutex);
        if (p.opening.valid()) {
            p.ready = p.opening.get();
            // Handed out in the order the backends ask.
            std::reverse(p.ready.begin(), p.ready.end());
        }
        while (!p.ready.empty()) {
            xcb_connection_t* c = p.ready.back();
            p.ready.pop_back();
            if (c && !xcb_connection_has_error(c)) return c;
            // xcb_connect returns an object even on failure, which must still be released.
            if (c) xcb_disconnect(c);
        }
    }
    return xcb_connect(nullptr, nullptr);
}

}  // namespace brimlet::X11ConnectionPool
