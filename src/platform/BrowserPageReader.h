#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/items/BrowserPage.h"

namespace brimlet {

// Asks the browser in front for the page it shows. Only a browser that
// shares its page with other programs can answer; where none can, the
// reader says why and the bookmark shortcut stays off.
class BrowserPageReader {
public:
    struct FrontApplication {
        std::string identifier;  // desktop-file id, else window class
        std::optional<std::string> displayName;
        std::optional<long> processID;
        std::string windowTitle;
    };

    virtual ~BrowserPageReader() = default;

    // Nothing when pages can be read; else one sentence for the user on why not.
    virtual std::optional<std::string> unavailableReason() const = 0;
    // The application in front, when there is one (main thread).
    virtual std::optional<FrontApplication> frontmostApplication() = 0;
    // Reads the page that application shows; blocks, so it runs off the main thread.
    virtual BrowserPage::Result read(const FrontApplication& application) = 0;

    // Whether the user can turn reading on from here, and doing so; done
    // tells on the main thread whether it was turned on.
    virtual bool canTurnOnReading() const { return false; }
    virtual void turnOnReading(std::function<void(bool turnedOn)> done) { done(false); }

    // Called on the main thread when unavailableReason() changes.
    std::function<void()> onAvailabilityChanged;
};

}  // namespace brimlet
