#pragma once

#include "platform/Workspace.h"

namespace brimlet {

// Opening through QDesktopServices (xdg-open); revealing through the file
// manager's org.freedesktop.FileManager1.ShowItems, else the folder opens.
class FreedesktopWorkspace final : public Workspace {
public:
    bool openPath(const std::string& path) override;
    bool openURL(const std::string& url) override;
    void reveal(const std::vector<std::string>& paths) override;
};

}  // namespace brimlet
