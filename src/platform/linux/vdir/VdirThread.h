#pragma once

#include <functional>

class QThreadPool;

namespace brimlet {

// The one thread on which every vdir scan, parse and commit runs: libical
// keeps global state (errors, time zones) and is used from one thread only.
// Work runs in the order it was started. Results go back to the main thread
// with a queued invocation (QMetaObject::invokeMethod with a context object).
namespace VdirThread {

QThreadPool& pool();
void run(std::function<void()> work);
// Blocks until everything started so far has run (tests and shut-down).
void waitForIdle();

}  // namespace VdirThread

}  // namespace brimlet
