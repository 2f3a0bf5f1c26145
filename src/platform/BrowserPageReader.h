#pragma once

#include <optional>
#include <string>

#include "core/items/BrowserPage.h"

namespace brimlet {

// Asks the browser in front for the page it shows. Only a browser that
// cooperates with other programs can answer; where none can, the reader says
// why and the bookmark shortcut stays off.
class BrowserPageReader {
public:
    struct FrontApplication {
        std::string identifier;  // matched against BrowserPage's browser sets
        std::optional<std::string> displayName;
    };

    virtual ~BrowserPageReader() = default;

    // Nothing when pages can be read; else one sentence for the user on why not.
    virtual std::optional<std::string> unavailableReason() const = 0;
    // The application in front, when there is one.
    virtual std::optional<FrontApplication> frontmostApplication() = 0;
    // Runs a script of BrowserPage::script; blocks, so it runs off the main thread.
    virtual BrowserPage::Result run(const std::string& script) = 0;
};

}  // namespace brimlet
