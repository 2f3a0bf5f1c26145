/*
 * Keeps panels on top, limits where they take input, moves the focus and puts pixels straight into
 * their native windows. Two X connections share the work: Qt's carries puts, shapes and focus
 * requests, while a second one, opened by keepAbove, hears of restacking and sends the raises.
 * Stack events run from the socket notifier through drainWatch to a deferred raiseCoveredPanels.
 * Animations run from startFrames into frameJobs_, which one thread draws from and the main thread
 * edits, both under framesLock_. Jobs do not notice their widget's end, so forgetWindow has to run
 * before a window goes away.
 */
#include "platform/linux/X11PanelWindowSystem.h"
#include "platform/linux/X11ConnectionPool.h"

// Qt before the X11 headers, whose macros clash with Qt names.
#include <QGuiApplication>
#include <QImage>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace brimlet {

// Off X11 connection_ stays null; the methods that send requests test it first and then do
// nothing, or return false or 0.
X11PanelWindowSystem::X11PanelWindowSystem() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    connection_ = x11->connection();
    // The extension reply belongs to xcb's cache and must not be freed, unlike the replies further
    // down.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection_, &xcb_shape_id);
    hasShape_ = shape && shape->present;
}

X11PanelWindowSystem::~X11PanelWindowSystem() {
    // The thread goes first, because it still uses the graphics contexts and the connection that
    // are given up below.
    if (frameThread_.joinable()) {
        {
            // Set under the lock, so the flag cannot change between runFrames testing it and
            // starting to wait, which would lose the wake-up and hang the join.
            std::lock_guard lock(framesLock_);
            quitFrames_ = true;
        }
        framesChanged_.notify_one();
        frameThread_.join();
    }
    // Without the application its connection is gone, and the server frees
    // the contexts with it.
    if (qGuiApp)
        for (PutTarget& target : putTargets_) freeTarget(target);
    // The notifier watches the watch connection's descriptor, so it goes before the disconnect
    // closes that.
    notifier_.reset();
    if (watch_) xcb_disconnect(watch_);
}

// The first call opens the watch connection and later ones just add their window. If opening fails
// the window stays listed, and the next call tries again.
void X11PanelWindowSystem::keepAbove(QWidget& window) {
    kept_.emplace_back(&window);
    if (watch_ || !connection_) return;
    xcb_connection_t* c = X11ConnectionPool::open();
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return;
    }
    watch_ = c;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // On the root this mask reports maps, moves and restacks of its direct children, the same
    // windows raiseCoveredPanels lists.
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
    // xcb buffers requests; without the flush the server would not know the mask and the notifier
    // would wait for events that never come.
    xcb_flush(c);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drainWatch(); });
}

// Frames stop first, as their jobs use the graphics context freed here; taking framesLock_ also
// waits for a frame being drawn. Entries of widgets that have already died are swept out on the
// way.
void X11PanelWindowSystem::forgetWindow(QWidget& window) {
    stopFramesOf(window);
    std::erase_if(kept_, [&](const QPointer<QWidget>& w) { return !w || w.data() == &window; });
    std::erase_if(putTargets_, [&](PutTarget& target) {
        if (target.widget && target.widget.data() != &window) return false;
        freeTarget(target);
        return true;
    });
}

// Zeroing gc makes a second call send nothing, and the target stays unusable until putTarget makes
// a new context.
void X11PanelWindowSystem::freeTarget(PutTarget& target) {
    if (connection_ && target.gc) xcb_free_gc(connection_, target.gc);
    target.gc = 0;
    target.usable = false;
}

// Returns the cached entry while the native window id still matches, and otherwise probes the
// window again in the same slot. The reference points into putTargets_, so it holds only until the
// next insertion or removal. Callers check the connection and the native window first.
X11PanelWindowSystem::PutTarget& X11PanelWindowSystem::putTarget(QWidget& window) {
    auto id = static_cast<xcb_window_t>(window.winId());
    auto found = std::find_if(putTargets_.begin(), putTargets_.end(),
                              [&](const PutTarget& t) { return t.widget.data() == &window; });
    if (found != putTargets_.end() && found->window == id) return *found;
    if (found == putTargets_.end()) found = putTargets_.insert(putTargets_.end(), PutTarget{&window});
    PutTarget& target = *found;
    freeTarget(target);  // a native window made again
    target.window = id;

    // Two round trips, once per native window.
    auto* attributes =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, id), nullptr);
    auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id), nullptr);
    // A failed reply counts as visual 0 or depth 0, and depth 0 is turned away by the check below.
    xcb_visualid_t visual = attributes ? attributes->visual : 0;
    target.depth = geometry ? geometry->depth : 0;
    std::free(attributes);
    std::free(geometry);
    // This and the later early returns leave the entry cached as unusable, so an unsuitable window
    // is not probed again until its id changes.
    if (target.depth != 24 && target.depth != 32) return target;

    const xcb_setup_t* setup = xcb_get_setup(connection_);
    bool hostLittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    // The image memory is sent as it stands, so the server has to read pixels in the byte order
    // this machine writes them.
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostLittleEndian) return target;
    // A pixel must take 32 bits and rows must be padded to 32, which makes a row exactly width * 4
    // bytes. Depth 24 stored in 3 bytes a pixel fails here.
    bool packed = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == target.depth) packed = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    // The window's own visual must have the channel masks of Qt's 0xAARRGGBB pixels, or red and
    // blue could change places.
    bool trueColour = false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != target.depth) continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    trueColour = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
                                 v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
        }
    if (!packed || !trueColour) return target;

    target.gc = xcb_generate_id(connection_);
    uint32_t noExposures = 0;
    xcb_create_gc(connection_, target.gc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    target.usable = true;
    return target;
}

// Puts one image at a logical position, scaled by the image's own device pixel ratio. A false
// return means that no put was sent.
bool X11PanelWindowSystem::putImage(QWidget& window, const QPoint& at, const QImage& image) {
    if (!connection_ || image.isNull() || !window.windowHandle() || !window.testAttribute(Qt::WA_WState_Created))
        return false;
    PutTarget& target = putTarget(window);
    if (!target.usable) return false;
    // Opaque premultiplied pixels are the 24-bit layout as they stand: the
    // server ignores the top byte.
    bool layout = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32;
    const QImage& pixels = layout ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto bytes = static_cast<uint32_t>(pixels.sizeInBytes());
    // The server counts request length in units of 4 bytes, and 24 bytes are kept for the header.
    // With a limit of 65535 units, or 262140 bytes, an image of 255 x 256 needs 261144 and goes
    // out, while 256 x 256 needs 262168 and is refused.
    uint64_t room = uint64_t(xcb_get_maximum_request_length(connection_)) * 4;
    if (pixels.bytesPerLine() != pixels.width() * 4 || uint64_t(bytes) + 24 > room) return false;
    double scale = image.devicePixelRatio();
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, target.window, target.gc,
                  static_cast<uint16_t>(pixels.width()), static_cast<uint16_t>(pixels.height()),
                  static_cast<int16_t>(std::lround(at.x() * scale)), static_cast<int16_t>(std::lround(at.y() * scale)),
                  0, target.depth, bytes, pixels.constBits());
    xcb_flush(connection_);
    return true;
}

// Returns a handle for stopFrames, or 0 when nothing was started; the counter is raised before
// use, so handles begin at 1. The position is logical, the size is in device pixels. Size and
// layout are checked only here, not again for each frame.
int X11PanelWindowSystem::startFrames(QWidget& window, const QPoint& at, const QSize& pixels, double scale,
                                      int intervalMs, FrameDrawer draw) {
    if (!connection_ || !draw || intervalMs <= 0 || pixels.isEmpty() || !window.windowHandle() ||
        !window.testAttribute(Qt::WA_WState_Created))
        return 0;
    // Looked up on the calling thread, since it touches the widget; the job copies the ids, so the
    // frame thread never reads putTargets_.
    const PutTarget& target = putTarget(window);
    uint64_t room = uint64_t(xcb_get_maximum_request_length(connection_)) * 4;
    if (!target.usable || uint64_t(pixels.width()) * pixels.height() * 4 + 24 > room) return 0;
    FrameJob job;
    job.widget = &window;
    job.window = target.window;
    job.gc = target.gc;
    job.depth = target.depth;
    job.x = static_cast<int16_t>(std::lround(at.x() * scale));
    job.y = static_cast<int16_t>(std::lround(at.y() * scale));
    job.interval = std::chrono::milliseconds(intervalMs);
    job.due = std::chrono::steady_clock::now();
    // One image serves the whole animation. The first draw gets uninitialised pixels and later
    // ones the previous frame, so the drawer has to set each pixel it relies on.
    job.frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    job.frame.setDevicePixelRatio(scale);
    job.draw = std::move(draw);
    int handle = 0;
    {
        std::lock_guard lock(framesLock_);
        // Copied out here because job is moved from on the next line.
        handle = job.handle = ++lastFrameHandle_;
        frameJobs_.push_back(std::move(job));
    }
    // The thread starts with the first job and then lives until the destructor, asleep while the
    // list is empty.
    if (!frameThread_.joinable()) frameThread_ = std::thread([this] { runFrames(); });
    framesChanged_.notify_one();
    return handle;
}

// An unknown handle, 0 included, removes nothing. Drawers run with this lock held, so one must not
// call this or startFrames itself.
void X11PanelWindowSystem::stopFrames(int handle) {
    std::lock_guard lock(framesLock_);
    std::erase_if(frameJobs_, [&](const FrameJob& job) { return job.handle == handle; });
}

void X11PanelWindowSystem::stopFramesOf(QWidget& window) {
    std::lock_guard lock(framesLock_);
    std::erase_if(frameJobs_, [&](const FrameJob& job) { return job.widget == &window; });
}

// Sleeps until the next frame is due, then draws and puts every frame due,
// with one flush for them all. Holding the lock from the draw to the flush
// makes stopFrames wait for a frame on its way.
void X11PanelWindowSystem::runFrames() {
    std::unique_lock lock(framesLock_);
    while (!quitFrames_) {
        // With no jobs there is no due time to wait for. After each wait the loop tests
        // quitFrames_ and the list afresh, so a spurious wake does no harm.
        if (frameJobs_.empty()) {
            framesChanged_.wait(lock);
            continue;
        }
        // The time is copied, not the iterator kept, because the wait below releases the lock and
        // the list may change meanwhile.
        auto due = std::min_element(frameJobs_.begin(), frameJobs_.end(), [](const FrameJob& a, const FrameJob& b) {
                       return a.due < b.due;
                   })->due;
        if (std::chrono::steady_clock::now() < due) {
            framesChanged_.wait_until(lock, due);
            continue;  // woken early, or by a change: look again
        }
        auto now = std::chrono::steady_clock::now();
        bool put = false;
        for (FrameJob& job : frameJobs_) {
            if (job.due > now) continue;
            job.draw(job.frame);
            xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, job.window, job.gc,
                          static_cast<uint16_t>(job.frame.width()), static_cast<uint16_t>(job.frame.height()), job.x,
                          job.y, 0, job.depth, static_cast<uint32_t>(job.frame.sizeInBytes()), job.frame.constBits());
            put = true;
            // On the beat, without catching up frames a stall missed.
            job.due += job.interval;
            // With a 16 ms interval, a frame due at 100 and drawn at 105 is next due at 116. Drawn
            // at 140 it finds 116 already past, and moves to 156.
            if (job.due <= now) job.due = now + job.interval;
        }
        if (put) xcb_flush(connection_);
    }
}

// Reads until xcb's queue is empty, because the notifier reports bytes on the socket and not
// events already queued.
void X11PanelWindowSystem::drainWatch() {
    bool stackChanged = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(watch_)) {
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY || type == XCB_CONFIGURE_NOTIFY || type == XCB_CIRCULATE_NOTIFY) stackChanged = true;
        std::free(event);
    }
    // A failed connection brings no more events, so its notifier goes. watch_ stays set for the
    // destructor to free, which also keeps keepAbove from opening another.
    if (xcb_connection_has_error(watch_)) {
        notifier_.reset();
        return;
    }
    // One look at the stack for a burst of events (a window being dragged).
    if (stackChanged && !raisePending_) {
        raisePending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the pass, whose closing drainWatch must be able to schedule the next
            // one.
            raisePending_ = false;
            raiseCoveredPanels();
        });
    }
}

// Takes a snapshot of the root's stack and raises each visible panel that has another program's
// viewable window anywhere above it. A raise comes back as a configure event and causes one more
// pass, which ends the round if the panel is no longer covered.
void X11PanelWindowSystem::raiseCoveredPanels() {
    // The loop below dereferences the panels without a test, so dead ones go first.
    std::erase_if(kept_, [](const QPointer<QWidget>& w) { return !w; });
    if (!watch_ || kept_.empty()) return;
    // Our own windows (menus, the other screens' panels, dialogs) may lie
    // above a panel; only other programs' windows push it back up.
    std::set<uint32_t> ours;
    // Only windows with a platform handle are asked, since winId would create a native window for
    // the others.
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle()) ours.insert(static_cast<uint32_t>(w->winId()));
    auto* tree = xcb_query_tree_reply(watch_, xcb_query_tree(watch_, root_), nullptr);
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    int count = xcb_query_tree_children_length(tree);
    std::vector<uint32_t> stack(children, children + count);  // bottom to top
    std::free(tree);

    auto now = std::chrono::steady_clock::now();
    // Starts a new budget once more than a second has passed since the last one began; all panels
    // draw on the same count.
    if (now - budgetStart_ > std::chrono::seconds(1)) {
        budgetStart_ = now;
        raisesInBudget_ = 0;
    }
    for (const QPointer<QWidget>& panel : kept_) {
        if (!panel->isVisible() || !panel->testAttribute(Qt::WA_WState_Created)) continue;
        auto id = static_cast<uint32_t>(panel->winId());
        auto at = std::find(stack.begin(), stack.end(), id);
        // Only direct children of the root are listed, so a panel inside another window is
        // skipped.
        if (at == stack.end()) continue;
        bool covered = false;
        for (auto above = at + 1; above != stack.end() && !covered; ++above) {
            if (ours.contains(*above)) continue;
            // One round trip for each foreign window, ending at the first viewable one. No reply
            // means the window has gone since the snapshot, and it does not count as covering.
            auto* attrs = xcb_get_window_attributes_reply(watch_, xcb_get_window_attributes(watch_, *above), nullptr);
            covered = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attrs);
        }
        // After 20 raises a panel stays where it is until a later stack event starts a pass with a
        // new budget.
        if (!covered || raisesInBudget_ >= 20) continue;
        ++raisesInBudget_;
        uint32_t mode = XCB_STACK_MODE_ABOVE;
        // With no sibling named, the window goes above all others. Of several panels raised in one
        // pass, the last one in kept_ ends up highest.
        xcb_configure_window(watch_, id, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    }
    xcb_flush(watch_);
    // Waiting for the replies above may have read another program's map or
    // restack off the socket into xcb's queue, where the socket notifier
    // never sees it: look at the queue now, or that window stays on top.
    drainWatch();
}

// Asks the server on every call, so a compositor that starts or stops is noticed. For screen 0 the
// name is _NET_WM_CM_S0.
bool X11PanelWindowSystem::isCompositing() const {
    if (!connection_) return false;
    std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber_);
    auto* atom = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom) return false;
    uint32_t a = atom->atom;
    std::free(atom);
    // The lookup asked for existing atoms only; none means nobody has used the name, so no
    // compositor can own it.
    if (a == XCB_NONE) return false;
    auto* owner = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, a), nullptr);
    bool composited = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return composited;
}

// Replaces the whole input region and leaves the visible shape alone. An empty region sends no
// rectangles, and clicks then pass through the entire window.
void X11PanelWindowSystem::setInputRegion(QWidget& window, const QRegion& region) {
    if (!connection_ || !hasShape_ || !window.windowHandle()) return;
    auto id = static_cast<xcb_window_t>(window.winId());
    // Regions come in logical pixels and the server wants device pixels: at a scale of 1.5, x 10
    // and width 20 become 15 and 30.
    double scale = window.devicePixelRatioF();
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region) {
        rects.push_back({static_cast<int16_t>(r.x() * scale), static_cast<int16_t>(r.y() * scale),
                         static_cast<uint16_t>(r.width() * scale), static_cast<uint16_t>(r.height() * scale)});
    }
    xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                         static_cast<uint32_t>(rects.size()), rects.data());
    xcb_flush(connection_);
}

// The window must be viewable by now, or the server answers with a Match error and leaves the
// focus alone. PointerRoot is where the focus falls back if the window is later hidden.
void X11PanelWindowSystem::takeFocus(QWidget& window) {
    if (!connection_ || !window.windowHandle()) return;
    // Stamped "now": opened from the command line or a timer, the panel has
    // seen no recent event whose time would win over the focus of the
    // application the user was typing in.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, static_cast<xcb_window_t>(window.winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

// Under PointerRoot the keys go to whichever window the pointer is over. The window passed in is
// only checked, not named in the request.
void X11PanelWindowSystem::resignFocus(QWidget& window) {
    if (!connection_ || !window.windowHandle()) return;
    // The panel bypasses the window manager, which therefore never takes the
    // focus back by itself.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

}  // namespace brimlet
