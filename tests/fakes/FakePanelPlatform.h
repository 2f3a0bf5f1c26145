/*
 * Replaces the pointer, window list and window system that a panel works against with versions
 * held in memory. FakePanelPlatform builds the three, hands them over to `platform` and keeps raw
 * pointers through which a test drives them. Pointer input flows from the test through send() or
 * scroll() to the handlers, and window queries are answered from plain fields. Window system calls
 * are logged or counted, and an animation draws only when the test calls frame().
 */
#pragma once

#include <QImage>
#include <QPoint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/PanelPlatform.h"

namespace brimlet::test {

// A desktop pointer the test moves and clicks by hand.
class FakePointerMonitor final : public PointerMonitor {
public:
    Point2D position() const override { return position_; }
    int64_t dragChangeCount() const override { return changeCount; }
    bool hasDroppableContent() const override { return droppable; }

    void send(EventType type, Point2D p) {
        // The position is stored before the handler runs, so a handler that asks position() gets
        // the point of this event.
        position_ = p;
        if (onEvent) onEvent({type, p});
    }
    void moveTo(Point2D p) { send(EventType::mouseMoved, p); }
    void scroll(double dx, double dy, SwipeDetector::Phase phase, Point2D p, bool precise = true) {
        position_ = p;
        if (onScroll) onScroll({dx, dy, phase, precise, p});
    }

    int64_t changeCount = 0;
    bool droppable = true;

private:
    // Until the first event the pointer rests here, outside any window placed at non-negative
    // coordinates.
    Point2D position_{-1000, -1000};
};

class FakeWindowList final : public WindowList {
public:
    std::optional<int32_t> frontmostPID() const override { return frontmost; }
    std::vector<FullScreenDetector::Window> onScreenWindows(int32_t pid) const override {
        std::vector<FullScreenDetector::Window> mine;
        for (const auto& w : windows)
            if (w.ownerPID == pid) mine.push_back(w);
        return mine;
    }
    std::optional<FullScreenDetector::Window> activeWindow() const override { return active; }
    bool reportsChanges() const override { return reportsEveryChange; }

    bool reportsEveryChange = false;
    std::optional<int32_t> frontmost;
    std::vector<FullScreenDetector::Window> windows;
    std::optional<FullScreenDetector::Window> active;
};

class FakePanelWindowSystem final : public PanelWindowSystem {
public:
    bool isCompositing() const override { return compositing; }
    void setInputRegion(QWidget&, const QRegion& region) override { lastInputRegion = region; }
    void takeFocus(QWidget&) override { ++taken; }
    void resignFocus(QWidget&) override { ++resigned; }
    void keepAbove(QWidget& window) override { keptAbove.push_back(&window); }
    void forgetWindow(QWidget& window) override {
        // Drops the live state tied to this window: its keep-above entries, repeated ones
        // included, and its animations. The log in `puts` keeps its entries.
        std::erase(keptAbove, &window);
        std::erase_if(frames, [&](const Frames& f) { return f.window == &window; });
    }
    bool putImage(QWidget& window, const QPoint& at, const QImage& image) override {
        // A refused put is not logged, so `puts` holds accepted images only.
        if (!putsImages) return false;
        puts.push_back({&window, at, image});
        return true;
    }

    int startFrames(QWidget& window, const QPoint& at, const QSize& pixels, double scale, int intervalMs,
                    FrameDrawer draw) override {
        // Zero tells the caller that no animation was started. Real handles begin at 1 and are not
        // reused after stopFrames(), since `lastHandle` only grows.
        if (!runsFrames) return 0;
        frames.push_back({++lastHandle, &window, at, pixels, scale, intervalMs, std::move(draw)});
        return lastHandle;
    }
    void stopFrames(int handle) override {
        std::erase_if(frames, [&](const Frames& f) { return f.handle == handle; });
    }

    struct Put {
        QWidget* window;
        QPoint at;
        QImage image;
    };
    // An animation running by itself; its frames come from `frame()` by hand.
    struct Frames {
        int handle;
        QWidget* window;
        QPoint at;
        QSize pixels;
        double scale;
        int intervalMs;
        FrameDrawer draw;
        QImage frame() const {
            // `pixels` counts device pixels and `scale` maps them to logical units: 200 by 100
            // pixels at scale 2 give a painter an area of 100 by 50. The image starts
            // uninitialized, so `draw` has to set every pixel it wants defined.
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            draw(image);
            return image;
        }
    };
    // Off: the application times the frames itself.
    bool runsFrames = false;
    std::vector<Frames> frames;
    int lastHandle = 0;
    // Off: every frame takes the toolkit's paint path, as on a display that cannot take puts.
    bool putsImages = false;
    std::vector<Put> puts;
    bool compositing = true;
    std::vector<QWidget*> keptAbove;
    QRegion lastInputRegion;
    int taken = 0, resigned = 0;
};

struct FakePanelPlatform {
    PanelPlatform platform;
    // These three do not own their objects; they stay valid only while `platform` keeps what the
    // constructor gave it.
    FakePointerMonitor* pointer;
    FakeWindowList* windows;
    FakePanelWindowSystem* windowSystem;

    FakePanelPlatform() {
        auto p = std::make_unique<FakePointerMonitor>();
        auto w = std::make_unique<FakeWindowList>();
        auto s = std::make_unique<FakePanelWindowSystem>();
        // The raw pointers are taken before the moves below, which leave the local owners null.
        pointer = p.get();
        windows = w.get();
        windowSystem = s.get();
        platform.pointer = std::move(p);
        platform.windows = std::move(w);
        platform.windowSystem = std::move(s);
    }
};

}  // namespace brimlet::test
