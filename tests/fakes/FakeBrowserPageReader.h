#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/BrowserPageReader.h"

namespace brimlet::test {

// A browser in front that answers with `answer`; the scripts it was asked
// to run are recorded (from the bookmarks thread).
class FakeBrowserPageReader final : public BrowserPageReader {
public:
    std::optional<std::string> unavailableReason() const override { return unavailable; }
    std::optional<FrontApplication> frontmostApplication() override { return front; }
    BrowserPage::Result run(const std::string& script) override {
        std::lock_guard lock(mutex);
        scripts.push_back(script);
        return answer;
    }

    std::vector<std::string> ranScripts() {
        std::lock_guard lock(mutex);
        return scripts;
    }

    std::optional<std::string> unavailable;
    std::optional<FrontApplication> front = FrontApplication{"com.google.Chrome", "Google Chrome"};
    BrowserPage::Result answer = BrowserPage::Result::page("https://example.org/", "Example");

private:
    std::mutex mutex;
    std::vector<std::string> scripts;
};

}  // namespace brimlet::test
