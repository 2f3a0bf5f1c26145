// The main of every application test: a QApplication on the platform the
// test folder asks for (offscreen unless the folder tests real X behaviour),
// in-memory preferences, and a private home so nothing touches the user's files.
// Tests of real X behaviour get an X server of their own, so the
// developer's display (its window manager, its clipboard manager) never
// changes what they see.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

#ifndef BRIMLET_TEST_QPA
#define BRIMLET_TEST_QPA "offscreen"
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    char pattern[] = "/tmp/brimlet-app-test-XXXXXX";
    std::filesystem::path home = ::mkdtemp(pattern);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::unsetenv("BRIMLETBRIMLET_DATA_DIR");
    brimlet::Preferences::setDefaultsOverride(std::make_shared<brimlet::test::MemoryDefaultsStore>());

    ::setenv("QT_QPA_PLATFORM", BRIMLET_TEST_QPA, 1);
    std::optional<brimlet::test::PrivateXServer> display;
#ifdef BRIMLET_TEST_OWN_DISPLAY
    display.emplace();
    if (!display->running()) {
        std::fprintf(stderr, "Could not start an X server of the test's own (Xvfb).\n");
        return 1;
    }
#endif
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        status = RUN_ALL_TESTS();
        brimlet::Platform::reset();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}
