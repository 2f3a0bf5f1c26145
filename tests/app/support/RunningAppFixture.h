#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/storage/BrimletDataStore.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"

namespace brimlet::test {

// The built application in a home of the test's own (its settings, data and
// calendars), on the private session bus and the X server the test runs
// under, driven from the command line as a user would.
class RunningAppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // Starts the application and waits until the launch-time restore has
    // written the focus status: by then the command channel is open.
    void launch();
    // One run of the command line in the same environment.
    ProcessResult cli(const std::vector<std::string>& arguments);

    TempDir home;
    std::map<std::string, std::optional<std::string>> env{
        {"HOME", home.path().string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_DATA_HOME", (home / "share").string()},
        {"BRIMLETBRIMLET_DATA_DIR", (home / "data").string()},
        {"QT_QPA_PLATFORM", std::nullopt},
    };
    BrimletDataStore store{JSONFileStore(home / "data")};
    std::filesystem::path defaultsFile = home / "config/BrimletBrimlet/app.brimletbrimlet.json";
    std::unique_ptr<AppProcess> app;
};

}  // namespace brimlet::test
