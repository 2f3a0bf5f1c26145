/*
 * Runs child processes through the platform's launcher, either blocking the caller or on Qt's
 * global thread pool. Both ways go through runWith(), which turns the launcher's outcome into a
 * ProcessResult whose output is valid UTF-8. An asynchronous result is then queued back to the
 * application object's thread.
 */
#include "app/kit/ProcessRunner.h"
#include "core/storage/UTF8.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <string>

#include "core/storage/FileIO.h"
#include "platform/Platform.h"

namespace brimlet::ProcessRunner {

namespace {

ProcessResult runWith(ChildProcessLauncher& launcher, const std::string& executable,
                      const std::vector<std::string>& arguments, const std::optional<std::string>& currentDirectory,
                      std::chrono::milliseconds timeLimit) {
    ProcessOutcome outcome = launcher.run({executable, arguments, currentDirectory, timeLimit});
    ProcessResult result;
    result.status = outcome.status;
    // The launcher's own message is passed on when there is one and it is valid UTF-8; the fixed
    // sentence covers the rest, so a failed launch has some output to show.
    if (!outcome.launched) {
        result.output = outcome.output.empty() ? "The process could not be started." : outcome.output;
        if (!UTF8::isValid(result.output)) result.output = "The process could not be started.";
        return result;
    }
    // Invalid output is left out whole while the status stands, so an empty output does not prove
    // that the program printed nothing.
    if (UTF8::isValid(outcome.output)) result.output = std::move(outcome.output);
    return result;
}

}  // namespace

ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                  const std::optional<std::string>& currentDirectory, std::chrono::milliseconds timeLimit) {
    return runWith(Platform::processes(), executable, arguments, currentDirectory, timeLimit);
}

void runAsync(const std::string& executable, const std::vector<std::string>& arguments,
              const std::optional<std::string>& currentDirectory,
              std::function<void(int32_t status, std::string output)> completion, std::chrono::milliseconds timeLimit) {
    ChildProcessLauncher& launcher = Platform::processes();  // chosen on the calling (main) thread
    // The task outlives this call, so it holds copies of the arguments; the launcher is held by
    // reference and must live until the task ends.
    QThreadPool::globalInstance()->start(
        [&launcher, executable, arguments, currentDirectory, timeLimit, completion = std::move(completion)]() mutable {
            ProcessResult result = runWith(launcher, executable, arguments, currentDirectory, timeLimit);
            QCoreApplication* app = QCoreApplication::instance();
            // The process has already run by now: without a completion, or an application to
            // deliver to, just its result is dropped.
            if (!app || !completion) return;
            QMetaObject::invokeMethod(
                app,
                [completion = std::move(completion), result = std::move(result)]() mutable {
                    completion(result.status, std::move(result.output));
                },
                Qt::QueuedConnection);
        });
}

}  // namespace brimlet::ProcessRunner
