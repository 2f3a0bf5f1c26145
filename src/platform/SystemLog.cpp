/*
 * Passes each line to the installed sink, or without one writes it to standard error with a
 * newline.
 */
#include "platform/SystemLog.h"

#include <unistd.h>

#include <string>

namespace brimlet::SystemLog {

namespace {

std::function<void(std::string_view)>& sink() {
    // Built on first use, so logging works even during static initialisation.
    static std::function<void(std::string_view)> current;
    return current;
}

}  // namespace

void write(std::string_view line) {
    if (auto& s = sink()) {
        s(line);
        return;
    }
    // Copied so that text and newline go out in one write call.
    std::string text(line);
    text += '\n';
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
}

void setSink(std::function<void(std::string_view)> newSink) {
    sink() = std::move(newSink);
}

}  // namespace brimlet::SystemLog
