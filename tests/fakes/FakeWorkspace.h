/*
 * Logs what is opened or revealed. Paths and URLs share `opened` in call order, and each is logged
 * even when `handles` is false and the caller gets false back.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/Workspace.h"

namespace brimlet::test {

class FakeWorkspace final : public Workspace {
public:
    bool openPath(const std::string& path) override {
        opened.push_back(path);
        return handles;
    }
    bool openURL(const std::string& url) override {
        opened.push_back(url);
        return handles;
    }
    void reveal(const std::vector<std::string>& paths) override { revealed.push_back(paths); }

    bool handles = true;
    std::vector<std::string> opened;
    std::vector<std::vector<std::string>> revealed;
};

}  // namespace brimlet::test
