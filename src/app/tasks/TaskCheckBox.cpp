/*
 * Paints a circle or a filled check mark and blends one into the other when the done state
 * changes. setDone restarts a linear animation whose value is merely the elapsed time; each tick
 * stores it in elapsed_ and repaints, and painting derives the symbols to draw from done_ and
 * elapsed_ alone. A click does not change done_ here: whoever handles it must call setDone.
 */
#include "app/tasks/TaskCheckBox.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"

namespace brimlet {

namespace {

// The leaving symbol is gone quickly; the new one starts a moment later and
// springs from half its size, so the two barely overlap.
constexpr double leaveSeconds = 0.12;
constexpr double arriveDelay = 0.05;
constexpr double arriveFadeSeconds = 0.1;
constexpr double smallest = 0.5;

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

TaskCheckBox::TaskCheckBox(qreal symbolSize, QWidget* parent)
    : QAbstractButton(parent), symbolSize_(symbolSize), accent_(QColor::fromRgbF(0.25f, 0.55f, 1.0f)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Mark as Done"));
    transition_.setStartValue(0.0);
    transition_.setEndValue(static_cast<double>(replacementMilliseconds()));
    transition_.setDuration(replacementMilliseconds());
    transition_.setEasingCurve(QEasingCurve::Linear);  // the shape of the change is in replacement()
    connect(&transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        elapsed_ = value.toDouble() / 1000.0;
        update();
    });
    connect(&transition_, &QVariantAnimation::finished, this, [this] { finishAnimation(); });
    elapsed_ = replacementMilliseconds() / 1000.0;
}

// The spring starts only after the delay, so both times are added; a 300 ms spring would give 350.
int TaskCheckBox::replacementMilliseconds() {
    return static_cast<int>(std::ceil(arriveDelay * 1000)) + Theme::quickSpring.durationMilliseconds();
}

// Gives the symbols to draw at a moment after the change to done, the leaving one first so that
// the new one lies on top. At 0.06 s the old symbol is halfway out, at scale 0.75 and opacity 0.5,
// while the new one is 0.01 s in, at opacity 0.1. From the full length on, only the new symbol
// remains, at exactly full size.
std::vector<TaskCheckBox::Layer> TaskCheckBox::replacement(bool done, double seconds) {
    if (seconds >= replacementMilliseconds() / 1000.0) return {{done, 1, 1}};
    std::vector<Layer> layers;
    double gone = clamp01(seconds / leaveSeconds);
    if (gone < 1) layers.push_back({!done, 1 - (1 - smallest) * gone, 1 - gone});
    double since = seconds - arriveDelay;
    if (since > 0) {
        double grown = Theme::quickSpring.value(since);  // may overshoot 1 a little: the bounce
        layers.push_back({done, smallest + (1 - smallest) * grown, clamp01(since / arriveFadeSeconds)});
    }
    return layers;
}

std::vector<TaskCheckBox::Layer> TaskCheckBox::layers() const {
    return replacement(done_, elapsed_);
}

void TaskCheckBox::setDone(bool done) {
    if (done_ == done) return;
    done_ = done;
    setToolTip(done ? QStringLiteral("Mark as Not Done") : QStringLiteral("Mark as Done"));
    // Only a change the user can see is animated: a box built for a task, or
    // one drawn for a picture, shows the symbol at rest.
    if (Theme::motionEnabled() && isVisible()) {
        // Starting an animation that is already running has no effect, so it is stopped first; a
        // second change midway then begins again from zero.
        transition_.stop();
        elapsed_ = 0;
        transition_.start();
    } else {
        finishAnimation();
    }
    update();
}

// Holds a running change at a chosen moment. Negative times count as 0, and a time at or past the
// end finishes the change.
void TaskCheckBox::setTransitionTime(int milliseconds) {
    if (!isAnimating()) return;
    if (milliseconds >= replacementMilliseconds()) return finishAnimation();
    transition_.pause();
    transition_.setCurrentTime(std::max(0, milliseconds));
}

// Also called by the animation's own finished signal, when it has already stopped, hence the
// check. Setting elapsed_ to the full length is what leaves a single symbol at rest.
void TaskCheckBox::finishAnimation() {
    if (transition_.state() != QAbstractAnimation::Stopped) transition_.stop();
    elapsed_ = replacementMilliseconds() / 1000.0;
    update();
}

void TaskCheckBox::setAccent(const QColor& accent) {
    if (accent == accent_) return;
    accent_ = accent;
    update();
}

QColor TaskCheckBox::colorFor(bool done) const {
    if (done) return accent_;
    return hovered_ ? Theme::white(0.85) : Theme::secondary();
}

QColor TaskCheckBox::symbolColor() const {
    return colorFor(done_);
}

QSize TaskCheckBox::sizeHint() const {
    // Rounded up to whole pixels: a symbol size of 11 gives 14.3 and so a side of 15.
    int side = static_cast<int>(std::ceil(symbolSize_ * 1.3));
    return {side, side};
}

void TaskCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon font draws a little smaller than text of the same size.
    p.setFont(Symbols::font(symbolSize_ * 1.25));
    QRectF bounds(rect());
    QPointF centre = bounds.center();
    for (const Layer& layer : layers()) {
        if (layer.opacity <= 0 || layer.scale <= 0) continue;
        p.save();
        p.setOpacity(layer.opacity);
        // Moving the origin to the centre and back makes the symbol scale around its middle
        // instead of the top left corner.
        p.translate(centre);
        p.scale(layer.scale, layer.scale);
        p.translate(-centre);
        p.setPen(colorFor(layer.done));
        p.drawText(bounds, Qt::AlignCenter, Symbols::text(layer.done ? "checkmark.circle.fill" : "circle"));
        p.restore();
    }
}

void TaskCheckBox::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void TaskCheckBox::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

}  // namespace brimlet
