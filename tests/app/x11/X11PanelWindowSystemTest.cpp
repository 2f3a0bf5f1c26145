// Images put straight into a window on the real X server land pixel for
// pixel where they were put, whatever the window's depth.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/linux/X11PanelWindowSystem.h"

#include <xcb/xcb.h>

namespace brimlet::test {
namespace {

// The window's pixels as the server holds them, through a connection of the test's own.
QImage windowPixels(QWidget& window, const QRect& area) {
    // Asks the server itself over a fresh connection, so the answer does not come from anything Qt
    // keeps on its side. The result is a null image when there is no reply or when its size is not
    // four bytes a pixel: an area of 20 by 14 must give 1120 bytes.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_window_t>(window.winId()),
                      static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
                      static_cast<uint16_t>(area.width()), static_cast<uint16_t>(area.height()), ~0u),
        nullptr);
    QImage image;
    // QImage only wraps the reply's bytes, which are freed just below, so the copy is needed.
    // RGB32 disregards the fourth byte, which makes windows of both depths comparable.
    if (reply && xcb_get_image_data_length(reply) == area.width() * area.height() * 4)
        image = QImage(xcb_get_image_data(reply), area.width(), area.height(), QImage::Format_RGB32).copy();
    std::free(reply);
    xcb_disconnect(c);
    return image;
}

// For the 20 by 14 image the tests compare, every pixel has its own colour: red steps by 12 per
// column up to 228, and green by 20 per row, with the last row's 260 wrapping to 4. An image
// shifted by a pixel or with swapped rows therefore cannot pass. The pixels are opaque, so
// premultiplying changes nothing.
QImage pattern(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x * 12, y * 20, 200));
    return image;
}

TEST(X11PanelWindowSystem, APutImageLandsWhereItWasPutInWindowsOfEitherDepth) {
    X11PanelWindowSystem system;
    for (bool translucent : {false, true}) {
        // Bypassing the window manager keeps frames and placement rules away from the window, so
        // its coordinates are the ones the test uses.
        QWidget window(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        // Set before the window is shown, because translucency decides which visual, and so which
        // depth, the native window is created with.
        window.setAttribute(Qt::WA_TranslucentBackground, translucent);
        window.setStyleSheet(QStringLiteral("background: black"));
        window.setGeometry(100, 100, 120, 60);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);  // the window's own first paint lands first

        QImage image = pattern({20, 14});
        ASSERT_TRUE(system.putImage(window, QPoint(37, 21), image)) << "translucent " << translucent;
        QImage landed;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The image is read over another connection than the one it was put through, and
                // the two have no common order, so the read is repeated until the pixels match.
                landed = windowPixels(window, QRect(37, 21, 20, 14));
                return landed == image.convertToFormat(QImage::Format_RGB32);
            },
            5000))
            << "translucent " << translucent;
        // Nothing around it changed.
        QImage around = windowPixels(window, QRect(36, 20, 22, 1));
        ASSERT_FALSE(around.isNull());
        // The row just above the image, from x 36 to 57, while the image covers 37 to 56: one
        // pixel further at both ends, which takes in the upper corners. All of it must still be
        // the black background.
        for (int x = 0; x < around.width(); ++x) EXPECT_EQ(qGray(around.pixel(x, 0)), 0) << x;
        // The system outlives each turn's window, so it is told to forget the window before that
        // is destroyed.
        system.forgetWindow(window);
    }
}

TEST(X11PanelWindowSystem, FramesRunningByThemselvesLandUntilStoppedAndNeverAfter) {
    X11PanelWindowSystem system;
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    window.setStyleSheet(QStringLiteral("background: black"));
    window.setGeometry(100, 100, 120, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);

    const QImage image = pattern({20, 14});
    // Atomic because draw may be called on a thread other than the one that reads the count.
    std::atomic<int> drawn = 0;
    auto draw = [&](QImage& frame) {
        // Copied row by row with the frame's own row length, which relies on the frame having the
        // pattern's size and four bytes a pixel.
        for (int y = 0; y < frame.height(); ++y)
            std::memcpy(frame.scanLine(y), image.constScanLine(y), static_cast<size_t>(frame.bytesPerLine()));
        ++drawn;
    };
    int handle = system.startFrames(window, QPoint(37, 21), image.size(), 1, 10, draw);
    ASSERT_GT(handle, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // More than three draws show that frames keep coming without a further call; a single
            // put would also match the pixels.
            return drawn > 3 &&
                   windowPixels(window, QRect(37, 21, 20, 14)) == image.convertToFormat(QImage::Format_RGB32);
        },
        5000));

    // What the window gets after the stop stays: no late frame lands over it.
    system.stopFrames(handle);
    // Read right after the stop, so stopFrames may return only when no draw is running or still to
    // come; otherwise the comparison after the wait fails.
    int stopped = drawn;
    QImage green(image.size(), QImage::Format_ARGB32_Premultiplied);
    // Green has no blue, while each pixel of the pattern has blue 200, so a late frame would show
    // in every pixel it touched.
    green.fill(Qt::green);
    ASSERT_TRUE(system.putImage(window, QPoint(37, 21), green));
    QTest::qWait(200);  // twenty frames' time
    EXPECT_EQ(drawn, stopped);
    EXPECT_EQ(windowPixels(window, QRect(37, 21, 20, 14)), green.convertToFormat(QImage::Format_RGB32));

    // Forgetting the window stops its frames too.
    ASSERT_GT(system.startFrames(window, QPoint(0, 0), image.size(), 1, 10, draw), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn > stopped + 2; }, 5000));
    system.forgetWindow(window);
    // forgetWindow has to meet the same rule as stopFrames: once it has returned, the count stands
    // still.
    stopped = drawn;
    QTest::qWait(100);
    EXPECT_EQ(drawn, stopped);

    QWidget hidden;
    // 0 is the answer for frames that did not start; handles of running ones are above 0.
    EXPECT_EQ(system.startFrames(hidden, QPoint(), image.size(), 1, 10, draw), 0)
        << "a window never shown has nothing to put into";
}

TEST(X11PanelWindowSystem, AnImageTooLargeForOneRequestIsRefused) {
    X11PanelWindowSystem system;
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    window.setGeometry(100, 100, 60, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // At four bytes a pixel this image takes 64 MiB. The refusal has to come back as false, not as
    // an error on the connection.
    EXPECT_FALSE(system.putImage(window, QPoint(), pattern({4096, 4096})));
    QWidget hidden;
    EXPECT_FALSE(system.putImage(hidden, QPoint(), pattern({4, 4}))) << "a window never shown has nothing to put into";
}

}  // namespace
}  // namespace brimlet::test
