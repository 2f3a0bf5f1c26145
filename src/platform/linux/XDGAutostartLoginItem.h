#pragma once

#include <filesystem>
#include <string>

#include "platform/LoginItem.h"

namespace brimlet {

// The login item as an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/app.brimletbrimlet.desktop, starting this
// executable with no option.
class XDGAutostartLoginItem final : public LoginItem {
public:
    // `executable` is what the entry starts; the running executable by default.
    explicit XDGAutostartLoginItem(std::string executable = {});

    std::expected<void, std::string> setEnabled(bool enabled) override;
    bool isEnabled() override;

    static std::filesystem::path entryPath();
    // The entry's text for an executable path, quoted by the desktop-entry rules.
    static std::string entryText(const std::string& executable);

private:
    std::string executable_;
};

}  // namespace brimlet
