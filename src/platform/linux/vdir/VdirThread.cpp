#include "platform/linux/vdir/VdirThread.h"

#include <QSemaphore>
#include <QThreadPool>

namespace brimlet::VdirThread {

QThreadPool& pool() {
    static QThreadPool* threads = [] {
        auto* made = new QThreadPool();  // lives for the process: work may still be queued at exit
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(-1);  // keep the one thread, so libical always sees the same one
        made->setObjectName("app.brimletbrimlet.vdir");
        return made;
    }();
    return *threads;
}

void run(std::function<void()> work) {
    pool().start(std::move(work));
}

void waitForIdle() {
    // One thread, first in first out: when this runs, everything before it has.
    QSemaphore done;
    pool().start([&done] { done.release(); });
    done.acquire();
}

}  // namespace brimlet::VdirThread
