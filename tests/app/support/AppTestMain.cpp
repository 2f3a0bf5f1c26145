// The main of every application test: a QApplication on the platform the
// test folder asks for (offscreen unless the folder tests real X behaviour).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifndef BRIMLET_TEST_QPA
#define BRIMLET_TEST_QPA "offscreen"
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    ::setenv("QT_QPA_PLATFORM", BRIMLET_TEST_QPA, 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
