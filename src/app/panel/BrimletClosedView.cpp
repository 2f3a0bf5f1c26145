/*
 * Draws the two live sides, the caption and its button, and picks the cheapest way to keep moving
 * glyphs moving. A new presentation is kept beside the old one while a transition fades between
 * them, and paintEvent reads both. Each change of presentation, visibility, position, size or
 * opacity ends in updateTicker, which lets a side's frames run by themselves through startFrames
 * or falls back to ticker_. On a tick, a glyph goes through putFrame if it can, else its slot is
 * repainted. All three ways share the same rectangles and clock.
 */
#include "app/panel/BrimletClosedView.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/panel/LiveActivityCenter.h"
#include "app/panel/LiveGlyphs.h"
#include "core/agents/AgentText.h"
#include "core/panel/BrimletMetrics.h"
#include "core/panel/BrimletViewModel.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {

using P = ClosedPresentation;

// Glyph frames take their time from this clock rather than from a frame counter, so ticked,
// repainted and self-running frames need no shared state to agree.
double nowSinceReferenceDate() {
    return Date::now().secondsSinceReferenceDate();
}

QRectF centred(const QRectF& slot, double width, double height) {
    return {slot.center().x() - width / 2, slot.center().y() - height / 2, width, height};
}

// Both the painting and the frame patch take their size from here, so the patch encloses what is
// drawn. A height of 32 gives a side of 16; at 28 or less it stays at 12.
QRectF spinnerRect(const QRectF& slot, double h) {
    double side = std::max(h - 16, 12.0);
    return centred(slot, side, side);
}

// The width is fixed and only the height follows the shape: 32 gives 13.44, while 20 would give
// 8.4 and is held at 10.
QRectF visualizerRect(const QRectF& slot, double h) {
    return centred(slot, 18, std::max(h * 0.42, 10.0));
}

// The visitor paintSide hands to std::visit, with one overload for each kind of side; a new kind
// without an overload does not compile. It holds references only, so it must not outlive the paint
// call.
struct SidePainter {
    QPainter& p;
    QRectF slot;
    double h;
    const LiveActivityCenter& live;

    QColor tint(P::Tint t) const { return PanelStyle::tint(t, live.prefs(), live.visuals().artworkColor); }

    void operator()(const P::Battery& b) const { BatteryGlyph::paint(p, centred(slot, 24, 11), b.level, b.charging); }
    void operator()(const P::Text& t) const {
        p.setPen(tint(t.tint));
        PanelStyle::drawFittedText(p, slot.adjusted(2, 0, -2, 0), QString::fromStdString(t.text),
                                   PanelStyle::font(11.5, QFont::DemiBold), 0.6);
    }
    void operator()(const P::Icon& i) const {
        p.setPen(tint(i.tint));
        p.setFont(Symbols::font(12));
        p.drawText(slot, Qt::AlignCenter, Symbols::text(i.symbol));
    }
    // The arc is drawn for the moment of painting, so it moves only as often as something asks for
    // a new frame.
    void operator()(const P::Spinner& s) const {
        SpinnerArc::paint(p, spinnerRect(slot, h), tint(s.tint), nowSinceReferenceDate());
    }
    // The text is worked out from the start time at each paint. Nothing stores it, so one repaint
    // a second keeps it current.
    void operator()(const P::Elapsed& e) const {
        p.setPen(tint(e.tint));
        PanelStyle::drawFittedText(p, slot.adjusted(2, 0, -2, 0),
                                   BrimletClosedView::durationText(Date::now().secondsSince(e.since)),
                                   PanelStyle::font(11.5, QFont::DemiBold), 0.6);
    }
    void operator()(const P::Artwork&) const {
        double side = std::max(h - 12, 16.0);
        ArtworkView::paint(p, centred(slot, side, side), live.visuals().artwork, 5);
    }
    void operator()(const P::Visualizer&) const {
        VisualizerBars::paint(p, visualizerRect(slot, h), tint(P::Tint::artwork), live.state().mediaPlaying, 4,
                              nowSinceReferenceDate());
    }
    void operator()(const P::FocusRing&) const {
        double side = std::max(h - 14, 14.0);
        FocusRing::paint(p, centred(slot, side, side), live.visuals().focusProgress, live.state().focusPaused);
    }
    // The text and the paused state come from the live centre, not from the side's value, so this
    // side needs a repaint when the centre changes even if the presentation is equal.
    void operator()(const P::FocusTime&) const {
        p.setPen(live.state().focusPaused ? Theme::secondary() : PanelStyle::systemOrange());
        PanelStyle::drawFittedText(p, slot.adjusted(2, 0, -2, 0), live.visuals().focusClockText,
                                   PanelStyle::font(12, QFont::DemiBold), 0.7);
    }
};

// Same side kind: the side stays and only its values change.
bool sameKind(const std::optional<P::Side>& a, const std::optional<P::Side>& b) {
    // Two empty sides count as the same kind. A Text going from "3" to "4" also does, and so swaps
    // without a fade, while a Text giving way to an Icon does not.
    if (a.has_value() != b.has_value()) return false;
    return !a || a->index() == b->index();
}

// The closed shape's bars move at 15 frames a second (the glyph allows up to
// 24): at 18 by 10 pixels that looks the same, with fewer wake-ups while a
// track plays and the panel is closed.
constexpr int closedVisualizerIntervalMs = 1000 / 15;

// How often a side redraws by itself; 0 when it does not.
int sideInterval(const std::optional<P::Side>& side, bool playing) {
    // Zero also covers an empty side, so callers may dereference the side once they have seen an
    // interval above 0. Paused bars give 0 and need no wake-ups; playing ones give 1000 / 15 = 66
    // ms in whole numbers.
    if (!side) return 0;
    if (std::holds_alternative<P::Spinner>(*side)) return SpinnerArc::frameIntervalMs;
    if (std::holds_alternative<P::Visualizer>(*side)) return playing ? closedVisualizerIntervalMs : 0;
    if (std::holds_alternative<P::Elapsed>(*side)) return 1000;
    return 0;
}

// The area a moving glyph draws in, for the sides whose frames are small
// enough to put into the window by themselves.
std::optional<QRectF> glyphRect(const P::Side& side, const QRectF& slot, double h) {
    // A side without a rectangle here, such as the elapsed time, is redrawn through the window's
    // paint for its whole slot.
    if (std::holds_alternative<P::Spinner>(side)) return spinnerRect(slot, h);
    if (std::holds_alternative<P::Visualizer>(side)) return visualizerRect(slot, h);
    return std::nullopt;
}

}  // namespace

BrimletClosedView::BrimletClosedView(BrimletViewModel& vm, LiveActivityCenter& live, QWidget* parent)
    : QWidget(parent), vm_(vm), live_(live), visualizerBars_(std::make_unique<VisualizerBars::FrameComposer>()) {
    // The view fills no background of its own, so the shape behind shows through wherever no side
    // or caption is drawn.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });
    transition_.setStartValue(0.0);
    transition_.setEndValue(1.0);
    transition_.setEasingCurve(Theme::spring.easingCurve());
    transition_.setDuration(Theme::spring.durationMilliseconds());
    // Each step repaints the whole view, because both sides and the caption may be changing at
    // once.
    connect(&transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
    // updateTicker keeps frames from running by themselves during a transition, so it has to be
    // called again once the transition ends. Copying the presentation into previous_ lets go of
    // the content that has left.
    connect(&transition_, &QVariantAnimation::finished, this, [this] {
        progress_ = 1;
        previous_ = presentation_;
        update();
        updateTicker();
    });
}

// Running frames are driven from outside this view and would go on after it, so they are stopped
// while the handles are still known.
BrimletClosedView::~BrimletClosedView() {
    stopAllFrames();
}

QString BrimletClosedView::durationText(double seconds) {
    return QString::fromStdString(AgentText::duration(seconds));
}

void BrimletClosedView::setPresentation(const ClosedPresentation& presentation) {
    // An equal presentation can still need another ticker: whether media plays is read from the
    // live centre and is not compared here.
    if (presentation == presentation_) return updateTicker();
    // Only a new kind of side or a changed caption starts a fade. A changed value, such as another
    // tint on the same kind of side, shows at the next paint.
    bool entering = !sameKind(presentation.left, presentation_.left) ||
                    !sameKind(presentation.right, presentation_.right) || presentation.caption != presentation_.caption;
    // The old content has to be saved before it is overwritten, since paintEvent fades it out from
    // previous_.
    previous_ = presentation_;
    presentation_ = presentation;
    // A hidden view takes the new content at once, so it does not play a stale transition when it
    // is shown.
    if (entering && isVisible()) {
        // Stopping first makes a transition that is still under way begin again from 0 for the
        // newer content.
        transition_.stop();
        progress_ = 0;
        transition_.start();
    }
    // This comes after the start so that updateTicker sees the transition running and stops the
    // self-running frames, which cannot blend.
    updateTicker();
    update();
}

// Stopping an animation early does not emit finished, so the end state is set here by hand. With
// progress_ at 1, paintEvent no longer looks at previous_.
void BrimletClosedView::finishTransition() {
    transition_.stop();
    progress_ = 1;
    update();
    updateTicker();
}

// Below 1 the glyph frames must go through the window's paint, and back at 1 they may run by
// themselves again, so the ticker is looked at after each change.
void BrimletClosedView::setContentOpacity(double opacity) {
    if (opacity == contentOpacity_) return;
    contentOpacity_ = opacity;
    update();
    updateTicker();
}

// Index 0 is the left side and 1 the right. These must stay the slots paintEvent uses, or directly
// placed frames would land beside the painted glyph. With a slot of 32 in a view 200 wide, the
// right one starts at 168.
QRectF BrimletClosedView::slotRect(int i) const {
    double h = vm_.brimletSize().height;
    double slot = BrimletMetrics::sideSlot(h);
    QRectF body(rect());
    return i == 0 ? QRectF(body.left(), body.top(), slot, h) : QRectF(body.right() - slot, body.top(), slot, h);
}

// A tick redraws only the slots that move and do not run by themselves: a
// moving glyph goes straight into the window when it can, anything else
// repaints its slot.
void BrimletClosedView::tick() {
    // While sides change, their fade needs the whole paint, so no single glyph is put.
    if (isTransitioning()) return update();
    const std::optional<P::Side>* sides[2] = {&presentation_.left, &presentation_.right};
    for (int i = 0; i < 2; ++i) {
        // The interval test also rules out an empty side, which makes the double dereference below
        // valid.
        if (running_[i].handle > 0 || sideInterval(*sides[i], live_.state().mediaPlaying) == 0) continue;
        QRectF slot = slotRect(i);
        if (!putGlyphFrame(slot, **sides[i])) update(slot.toAlignedRect());
    }
}

// Gathers everything a directly placed frame depends on. Nothing comes back when the side has no
// small glyph or the scale is not whole, and the caller then uses the ordinary paint.
std::optional<BrimletClosedView::FrameKey> BrimletClosedView::frameKey(const QRectF& slot,
                                                                       const ClosedPresentation::Side& side) const {
    auto glyph = glyphRect(side, slot, vm_.brimletSize().height);
    if (!glyph) return std::nullopt;
    // A pixel around the glyph for the smoothing of its edges.
    QRect patch = glyph->toAlignedRect().adjusted(-1, -1, 1, 1);
    double scale = devicePixelRatioF();
    // At a fractional scale the frame's pixels would not meet the window's grid.
    if (scale != std::floor(scale)) return std::nullopt;
    // The buffer is in device pixels. In a 32 by 32 slot at the view's origin, the bars cover y
    // 9.28 to 22.72, which aligns to 14 rows; with the margin the patch is 20 by 16, or 40 by 32
    // pixels at scale 2.
    QSize pixels(static_cast<int>(std::ceil(patch.width() * scale)),
                 static_cast<int>(std::ceil(patch.height() * scale)));
    bool visualizer = std::holds_alternative<P::Visualizer>(side);
    // glyphRect lets only the visualizer and the spinner through, so a side that is not the first
    // must be the second and std::get cannot throw.
    P::Tint tint = visualizer ? P::Tint::artwork : std::get<P::Spinner>(side).tint;
    // The position is needed twice: in the window's coordinates for placing the frame, and in this
    // view's for drawing the glyph into it. The interval is asked for as if playing, since callers
    // come here only for a side that moves.
    return FrameKey{mapTo(window(), patch.topLeft()),
                    QPointF(patch.topLeft()),
                    pixels,
                    scale,
                    sideInterval(side, true),
                    visualizer,
                    *glyph,
                    PanelStyle::tint(tint, live_.prefs(), live_.visuals().artworkColor)};
}

// Draws one frame on the main thread and hands it to the window. False means nothing was put, and
// tick then repaints the slot.
bool BrimletClosedView::putGlyphFrame(const QRectF& slot, const ClosedPresentation::Side& side) {
    // A fading view blends with what lies behind it; only the window's paint knows that.
    if (!putFrame || contentOpacity_ < 1) return false;
    auto key = frameKey(slot, side);
    if (!key) return false;
    // One buffer for every frame: the put copies it out at once.
    if (frame_.size() != key->pixels) frame_ = QImage(key->pixels, QImage::Format_ARGB32_Premultiplied);
    // A newly made image has a ratio of 1. Setting it lets the painter below work in the view's
    // logical units at any whole scale.
    frame_.setDevicePixelRatio(key->scale);
    // The composer gets the first try at the bars; when it declines, the painter below draws the
    // same frame.
    if (key->visualizer &&
        visualizerBars_->compose(frame_, key->origin, key->glyph, key->color, 4, nowSinceReferenceDate()))
        return putFrame(key->at, frame_);
    frame_.fill(Qt::black);  // the shape's fill under the glyph
    {
        // The inner scope ends the painter before the image is handed on, so its drawing is
        // complete by then.
        QPainter p(&frame_);
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the patch's corner to the image's corner, so paintSide can use the view's own
        // coordinates.
        p.translate(-key->origin);
        paintSide(p, slot, side, 1, 1);
    }
    return putFrame(key->at, frame_);
}

namespace {

// A frame of a glyph running by itself, as putGlyphFrame draws it, from what
// the key holds only: it runs off the main thread.
BrimletClosedView::FrameDrawer drawerFor(const QPointF& origin, const QRectF& glyph, const QColor& color,
                                         bool visualizer) {
    // The drawer owns its composer, as the view's may be in use on the main thread at the same
    // time. A shared pointer is needed because std::function requires a copyable target; copies
    // then share one composer.
    if (visualizer)
        return [origin, glyph, color, bars = std::make_shared<VisualizerBars::FrameComposer>()](QImage& frame) {
            double t = nowSinceReferenceDate();
            if (bars->compose(frame, origin, glyph, color, 4, t)) return;
            frame.fill(Qt::black);
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-origin);
            // Playing is fixed to true: once playback stops, the side's interval becomes 0 and
            // updateTicker ends these frames.
            VisualizerBars::paint(p, glyph, color, true, 4, t);
        };
    return [origin, glyph, color](QImage& frame) {
        frame.fill(Qt::black);
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-origin);
        SpinnerArc::paint(p, glyph, color, nowSinceReferenceDate());
    };
}

}  // namespace

// Brings side i from what runs now to what is wanted. A change in any part of the key, be it
// position, colour or size, means a stop and a new start, since the drawer holds copies of the old
// values.
bool BrimletClosedView::syncFrames(int i, const std::optional<FrameKey>& wanted) {
    RunningFrames& running = running_[i];
    // updateTicker is called often, and an unchanged key must leave the frames running
    // undisturbed.
    if (running.handle > 0 && wanted && running.key == *wanted) return true;
    if (running.handle > 0 && stopFrames) stopFrames(running.handle);
    running.handle = 0;
    if (!wanted || !startFrames) return false;
    running.key = *wanted;
    running.handle = startFrames(wanted->at, wanted->pixels, wanted->scale, wanted->intervalMs,
                                 drawerFor(wanted->origin, wanted->glyph, wanted->color, wanted->visualizer));
    // A refused start leaves the handle at 0, so the caller ticks this side and the next
    // updateTicker tries again.
    return running.handle > 0;
}

void BrimletClosedView::stopAllFrames() {
    for (RunningFrames& running : running_) {
        if (running.handle > 0 && stopFrames) stopFrames(running.handle);
        running.handle = 0;
    }
}

// Clearing the handles first is what forces the new start; with equal keys syncFrames would
// otherwise leave the old frames running.
void BrimletClosedView::restartFrames() {
    stopAllFrames();
    updateTicker();
}

// Decides anew for both sides who drives them, and may be called at any time. Whatever changes an
// input, such as visibility, opacity, position or playback, has to lead here.
void BrimletClosedView::updateTicker() {
    // The focus sides follow the focus controller's own ticks through the centre.
    bool playing = live_.state().mediaPlaying;
    const std::optional<P::Side>* sides[2] = {&presentation_.left, &presentation_.right};
    int interval = 0;
    for (int i = 0; i < 2; ++i) {
        int side = isVisible() ? sideInterval(*sides[i], playing) : 0;
        // Fading or changing sides blend with what lies behind: only the window's paint knows that.
        std::optional<FrameKey> wanted;
        // Self-running frames are opaque patches placed over the window, so they are wanted only
        // when the view is fully opaque and settled.
        if (side > 0 && startFrames && contentOpacity_ >= 1 && !isTransitioning())
            wanted = frameKey(slotRect(i), **sides[i]);
        // syncFrames has to stand first: it must run for a side that no longer moves too, because
        // that call is what stops its frames.
        if (syncFrames(i, wanted) || side == 0) continue;
        // One timer serves both sides at the shorter interval. Playing bars at 66 ms beside an
        // elapsed time at 1000 ms tick both every 66 ms, if neither runs by itself.
        interval = interval == 0 ? side : std::min(interval, side);
    }
    if (interval == 0) {
        ticker_.stop();
    } else if (!ticker_.isActive() || ticker_.interval() != interval) {
        // Starting an active timer resets its countdown, so it is left alone when the interval is
        // unchanged; frequent calls could otherwise keep putting the tick off.
        ticker_.start(interval);
    }
}

void BrimletClosedView::paintSide(QPainter& p, const QRectF& slot, const std::optional<ClosedPresentation::Side>& side,
                                  double opacity, double scale) const {
    if (!side || opacity <= 0) return;
    p.save();
    // The opacity is multiplied into the painter's, so a fading side in a fading view gets both:
    // 0.5 in a view at 0.5 is drawn at 0.25.
    p.setOpacity(p.opacity() * std::min(opacity, 1.0));
    // Moving the slot's centre to the origin and back makes the side scale about its middle
    // instead of the view's corner.
    p.translate(slot.center());
    p.scale(scale, scale);
    p.translate(-slot.center());
    std::visit(SidePainter{p, slot, vm_.brimletSize().height, live_}, *side);
    p.restore();
}

void BrimletClosedView::paintCaption(QPainter& p, const QRectF& area,
                                     const std::optional<ClosedPresentation::Caption>& caption, double opacity) const {
    if (!caption || opacity <= 0) return;
    p.save();
    p.setOpacity(p.opacity() * std::min(opacity, 1.0));
    QFont titleFont = PanelStyle::font(12, QFont::DemiBold);
    QFont subtitleFont = PanelStyle::font(10.5);
    double titleHeight = QFontMetricsF(titleFont).height();
    double subtitleHeight = caption->subtitle ? QFontMetricsF(subtitleFont).height() : 0;
    double total = titleHeight + (caption->subtitle ? 1 + subtitleHeight : 0);
    // Title and subtitle are centred as one block with a gap of 1 between them. Heights of 16 and
    // 14 make 31, so in an area 40 high the title starts 4.5 below the top.
    double y = area.center().y() - total / 2;
    p.setPen(Qt::white);
    PanelStyle::drawFittedText(p, QRectF(area.left(), y, area.width(), titleHeight),
                               QString::fromStdString(caption->title), titleFont, 1.0);
    if (caption->subtitle) {
        p.setPen(Theme::secondary());
        PanelStyle::drawFittedText(p, QRectF(area.left(), y + titleHeight + 1, area.width(), subtitleHeight),
                                   QString::fromStdString(*caption->subtitle), subtitleFont, 1.0);
    }
    p.restore();
}

void BrimletClosedView::paintEvent(QPaintEvent* event) {
    // An empty presentation still has to be painted during a transition, as the content that is
    // leaving is drawn from previous_.
    if (contentOpacity_ <= 0 || (presentation_.isEmpty() && !isTransitioning())) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(contentOpacity_);
    QRectF body(rect());
    double h = vm_.brimletSize().height;
    double slot = BrimletMetrics::sideSlot(h);
    QRectF slots[2] = {QRectF(body.left(), body.top(), slot, h), QRectF(body.right() - slot, body.top(), slot, h)};
    const std::optional<P::Side>* before[2] = {&previous_.left, &previous_.right};
    const std::optional<P::Side>* now[2] = {&presentation_.left, &presentation_.right};
    double t = std::clamp(progress_, 0.0, 1.2);
    for (int i = 0; i < 2; ++i) {
        if (!event->rect().intersects(slots[i].toAlignedRect())) continue;  // a tick of the other side
        // Halfway through, the old side and the new one are both at opacity 0.5 and scale 0.8, one
        // shrinking and the other growing. From progress 1 on, the new side is drawn plainly.
        if (progress_ < 1 && !sameKind(*before[i], *now[i])) {
            paintSide(p, slots[i], *before[i], 1 - t, std::max(0.6, 1 - 0.4 * t));
            paintSide(p, slots[i], *now[i], t, 0.6 + 0.4 * t);
        } else {
            paintSide(p, slots[i], *now[i], 1, 1);
        }
    }
    // The caption lies below the slots, inset by 14 on either side.
    QRectF captionArea(body.left() + 14, body.top() + h, body.width() - 28, BrimletMetrics::captionHeight);
    // Makes room for the button plus a gap of 8, less the 14 the area is already inset. Each
    // presentation gets its own room, so a leaving caption keeps its width while the new one comes
    // in.
    auto captionRoom = [&](const ClosedPresentation& shown) {
        double room = BrimletMetrics::actionMargin + BrimletMetrics::actionWidth + 8 - 14;
        return shown.action ? captionArea.adjusted(0, 0, -room, 0) : captionArea;
    };
    // Caption and button fade as a pair when either changes, so a button cannot jump in beside a
    // caption that is still fading.
    if (progress_ < 1 && (previous_.caption != presentation_.caption || previous_.action != presentation_.action)) {
        paintCaption(p, captionRoom(previous_), previous_.caption, 1 - t);
        paintAction(p, previous_.action, 1 - t);
        paintCaption(p, captionRoom(presentation_), presentation_.caption, t);
        paintAction(p, presentation_.action, t);
    } else {
        paintCaption(p, captionRoom(presentation_), presentation_.caption, 1);
        paintAction(p, presentation_.action, 1);
    }
}

// Without an action or a caption the rectangle is empty and contains no point, so a press there
// opens the panel.
QRectF BrimletClosedView::actionRect() const {
    if (!presentation_.action || !presentation_.caption) return {};
    Rect2D r = BrimletMetrics::actionRect({0, 0, double(width()), double(height())}, vm_.brimletSize().height);
    return {r.x, r.y, r.width, r.height};
}

// A small filled pill in the peek's tint, like the panel's prominent buttons.
void BrimletClosedView::paintAction(QPainter& p, const std::optional<ClosedPresentation::Action>& action,
                                    double opacity) const {
    if (!action || opacity <= 0) return;
    Rect2D r = BrimletMetrics::actionRect({0, 0, double(width()), double(height())}, vm_.brimletSize().height);
    QRectF pill(r.x, r.y, r.width, r.height);
    p.save();
    p.setOpacity(p.opacity() * std::min(opacity, 1.0));
    // The pressed pill shrinks about its own centre and is a little more transparent; actionRect
    // keeps its full size, so the area that counts for the release does not change.
    if (actionPressed_) {
        p.translate(pill.center());
        p.scale(0.96, 0.96);
        p.translate(-pill.center());
    }
    QColor fill = PanelStyle::tint(action->tint, live_.prefs(), live_.visuals().artworkColor);
    fill.setAlphaF(actionPressed_ ? 0.75f : 0.9f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setPen(Qt::black);
    PanelStyle::drawFittedText(p, pill.adjusted(6, 0, -6, 0), QString::fromStdString(action->title),
                               PanelStyle::font(11.5, QFont::DemiBold), 0.7);
    p.restore();
}

// Hiding stopped the ticker and the self-running frames, so they have to be started again here.
void BrimletClosedView::showEvent(QShowEvent*) {
    updateTicker();
}

// While the panel is open the closed content is hidden and nothing ticks.
void BrimletClosedView::hideEvent(QHideEvent*) {
    updateTicker();
}

// Frames running by themselves go where the glyph is now.
void BrimletClosedView::moveEvent(QMoveEvent*) {
    updateTicker();
}

// The right slot hangs on the right edge, so a new width moves its glyph and changes its key.
void BrimletClosedView::resizeEvent(QResizeEvent*) {
    updateTicker();
}

void BrimletClosedView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The caption's button acts when released over it; the rest of the shape opens the panel.
    if (actionRect().contains(event->position())) {
        actionPressed_ = true;
        update();
        event->accept();
        return;
    }
    // Outside the button the press itself opens the panel, without waiting for the release.
    vm_.open();
    if (vm_.hapticTap) vm_.hapticTap();
    event->accept();
}

void BrimletClosedView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !actionPressed_) return QWidget::mouseReleaseEvent(event);
    actionPressed_ = false;
    update();
    event->accept();
    // The rectangle is worked out again at release, so sliding off the button cancels it, and so
    // does a caption that went away meanwhile. The tap is felt only when the action reports that
    // it ran.
    if (actionRect().contains(event->position()) && live_.triggerPeekAction() && vm_.hapticTap) vm_.hapticTap();
}

}  // namespace brimlet
