#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "support/AppProcess.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

std::string mappedFiles(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str();
}

TEST(Start, TheApplicationStartsWithoutTheLibrariesOnlyLaterFeaturesUse) {
    if (!sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    TempDir home;
    std::map<std::string, std::optional<std::string>> env{
        {"HOME", home.path().string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"BRIMLETBRIMLET_DATA_DIR", (home / "folder").string()},
    };
    AppProcess app({}, env);
    // The agent monitor starts last: its status file says the start is over.
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(home / "folder/Agents/app.json"); })) << app.log();
    ASSERT_TRUE(app.running()) << app.log();
    std::string maps = mappedFiles(app.pid());
    ASSERT_NE(maps.find("libbrimletbrimlet-app.so"), std::string::npos) << "not the application's process";
    for (const char* library : {"libecal-2.0", "libedataserver-1.2", "libQt6Multimedia", "libcanberra", "libarchive",
                                "libheif", "libQt6Network", "libbrimletbrimlet-eds", "libbrimletbrimlet-multimedia",
                                "libbrimletbrimlet-sound", "libbrimletbrimlet-archive", "libbrimletbrimlet-heif",
                                "libbrimletbrimlet-network"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped at the start";
    EXPECT_EQ(app.stop(SIGTERM), 0) << app.log();
}

}  // namespace
}  // namespace brimlet::test
