/*
 * Launches the built application, waits for its start to finish, and searches the kernel's list of
 * its mapped files for libraries that should not be loaded yet. The search is by substring, so a
 * name without its version suffix matches whichever version is installed.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "support/RunningAppFixture.h"

namespace brimlet::test {
namespace {

std::string mappedFiles(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str();
}

using Start = RunningAppFixture;

TEST_F(Start, TheApplicationStartsWithoutTheLibrariesOnlyLaterFeaturesUse) {
    launch();
    // The agent monitor starts last: its status file says the start is over.
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(home / "data/Agents/app.json"); })) << app->log();
    ASSERT_TRUE(app->running()) << app->log();
    std::string maps = mappedFiles(app->pid());
    // The checks below pass on text that lacks a name, so an empty or foreign map would satisfy
    // them all. Finding the application's own library first rules that out.
    ASSERT_NE(maps.find("libbrimletbrimlet-app.so"), std::string::npos) << "not the application's process";
    for (const char* library : {"libecal-2.0", "libedataserver-1.2", "libQt6Multimedia", "libcanberra", "libarchive",
                                "libheif", "libQt6Network", "libbrimletbrimlet-eds", "libbrimletbrimlet-multimedia",
                                "libbrimletbrimlet-sound", "libbrimletbrimlet-archive", "libbrimletbrimlet-heif",
                                "libbrimletbrimlet-network"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped at the start";
    EXPECT_EQ(app->stop(SIGTERM), 0) << app->log();
}

}  // namespace
}  // namespace brimlet::test
