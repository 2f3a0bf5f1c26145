/*
 * Replaces the browser reader with preset answers that a test changes through the public fields.
 * Reads may come from another thread, so their record is private and guarded by a mutex, while
 * turning reading on runs entirely within the call.
 */
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/BrowserPageReader.h"

namespace brimlet::test {

// A browser in front that answers with `answer`; the applications it was
// asked to read are recorded (from the bookmarks thread).
class FakeBrowserPageReader final : public BrowserPageReader {
public:
    std::optional<std::string> unavailableReason() const override { return unavailable; }
    std::optional<FrontApplication> frontmostApplication() override { return front; }
    BrowserPage::Result read(const FrontApplication& application) override {
        // Guards the list against readApplications, which returns a copy under the same lock.
        std::lock_guard lock(mutex);
        reads.push_back(application.identifier);
        return answer;
    }
    bool canTurnOnReading() const override { return turnOnOffered; }
    void turnOnReading(std::function<void(bool)> done) override {
        ++turnOnRequests;
        if (turnOnSucceeds) {
            // Availability is updated and announced before done runs, so both callbacks already
            // find the reader available. On failure the reason stays and only done is called.
            unavailable.reset();
            if (onAvailabilityChanged) onAvailabilityChanged();
        }
        done(turnOnSucceeds);
    }

    std::vector<std::string> readApplications() {
        std::lock_guard lock(mutex);
        return reads;
    }

    std::optional<std::string> unavailable;
    std::optional<FrontApplication> front = FrontApplication{"google-chrome", "Google Chrome", 4242, "Example"};
    BrowserPage::Result answer = BrowserPage::Result::page("https://example.org/", "Example");
    bool turnOnOffered = false;
    bool turnOnSucceeds = true;
    int turnOnRequests = 0;

private:
    std::mutex mutex;
    std::vector<std::string> reads;
};

}  // namespace brimlet::test
