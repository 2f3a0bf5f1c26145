#pragma once

#include "platform/BrowserPageReader.h"

namespace brimlet {

// Browsers on Linux offer no way for another program to read the page in
// front, and faking one with synthetic key presses would type into whatever
// has the focus, so this reader only says so.
class UnavailableBrowserPageReader final : public BrowserPageReader {
public:
    static constexpr const char* reason =
        "Browsers on Linux don't let other programs read the page in front, so it can't be bookmarked from here.";

    std::optional<std::string> unavailableReason() const override { return std::string(reason); }
    std::optional<FrontApplication> frontmostApplication() override { return std::nullopt; }
    BrowserPage::Result run(const std::string&) override { return BrowserPage::Result::noPage(); }
};

}  // namespace brimlet
