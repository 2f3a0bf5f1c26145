/*
 * Logs each panel name asked for and reports success every time, so a refusal cannot be simulated.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/SettingsPanelOpener.h"

namespace brimlet::test {

class FakeSettingsPanelOpener final : public SettingsPanelOpener {
public:
    bool openPanel(const std::string& panel) override {
        opened.push_back(panel);
        return true;
    }
    std::vector<std::string> opened;
};

}  // namespace brimlet::test
