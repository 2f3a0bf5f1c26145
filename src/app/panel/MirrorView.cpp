/*
 * Shows the camera's picture, or a symbol with an optional hint, inside a rounded shape that also
 * bounds the clicks. Show and hide events register and release the view with the controller, one
 * release for each registration. The controller's signals drive the repaints, and paintEvent picks
 * the face from the camera's current state and pulls the latest frame itself.
 */
#include "app/panel/MirrorView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/SystemSettings.h"
#include "app/kit/Theme.h"
#include "app/panel/CameraController.h"

namespace brimlet {

MirrorView::MirrorView(CameraController& camera, double cornerRadius, bool compact, QWidget* parent)
    : QWidget(parent), camera_(camera), cornerRadius_(cornerRadius), compact_(compact) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    connect(&camera_, &CameraController::changed, this, [this] {
        updateToolTip();
        update();
    });
    // New frames need a repaint alone; the tooltip depends on the running state, which the other
    // signal covers.
    connect(&camera_, &CameraController::frameChanged, this, qOverload<>(&QWidget::update));
    updateToolTip();
}

// A view destroyed while still counted gives its count back here, since the base destructor can no
// longer reach this class's hideEvent.
MirrorView::~MirrorView() {
    if (counted_) camera_.viewerDisappeared();
}

void MirrorView::updateToolTip() {
    setToolTip(camera_.isRunning() ? QStringLiteral("Click to turn the camera off")
                                   : QStringLiteral("Click to check yourself in the mirror"));
}

// The flag keeps the calls in pairs: a repeated show event without a hide between must not count
// the view twice, or the controller would keep waiting for a viewer that is gone.
void MirrorView::showEvent(QShowEvent*) {
    if (counted_) return;
    counted_ = true;
    camera_.viewerAppeared();
}

void MirrorView::hideEvent(QHideEvent*) {
    if (!counted_) return;
    counted_ = false;
    camera_.viewerDisappeared();
}

// Scales until both sides cover the target, then cuts the excess evenly. A 640 by 480 frame for
// 300 by 300 becomes 400 by 300, and the columns from 50 to 349 are kept before the flip. A null
// frame or empty size gives a null image.
QImage MirrorView::mirroredFill(const QImage& frame, QSize size) {
    if (frame.isNull() || size.isEmpty()) return {};
    QSize scaled = frame.size().scaled(size, Qt::KeepAspectRatioByExpanding);
    QImage image = frame.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QRect crop((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(), size.height());
    return image.copy(crop).mirrored(true, false);
}

void MirrorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QRectF bounds(rect());
    QPainterPath clip;
    clip.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
    p.setClipPath(clip);

    if (camera_.isRunning()) {
        // Black stands in until the first frame arrives.
        p.fillRect(bounds, Qt::black);
        // The picture is made in device pixels and then marked with the ratio, so it stays sharp:
        // a view of 200 by 150 at ratio 2 gets a 400 by 300 image, drawn at 200 by 150. Without
        // the mark it would be drawn twice too large.
        QImage picture = mirroredFill(camera_.frame(), size() * devicePixelRatioF());
        if (!picture.isNull()) {
            picture.setDevicePixelRatio(devicePixelRatioF());
            p.drawImage(QPointF(0, 0), picture);
        }
        return;
    }

    p.fillRect(bounds, Theme::white(0.06));
    // Denied access outranks a missing camera, in the symbol and in the text. The compact form
    // shows the symbol alone.
    bool denied = camera_.authorization() == CameraController::Access::denied;
    QFont symbolFont = Symbols::font(compact_ ? 20 : 26);
    QString symbol = Symbols::text(denied ? "video.slash.fill" : "person.crop.circle");
    QString text;
    if (!compact_) {
        if (denied)
            text = QStringLiteral("Camera access is off.\nClick to open Privacy settings.");
        else
            text = camera_.hasCamera() ? QStringLiteral("Click to open the mirror") : QStringLiteral("No camera found");
    }
    QFont textFont = PanelStyle::font(11, QFont::Medium);
    QRectF inner = bounds.adjusted(8, 8, -8, -8);
    QFontMetricsF symbolMetrics(symbolFont);
    // Measured with the same width and wrapping as the drawing below, so the box has the height
    // the text will take.
    QRectF textBox = text.isEmpty()
                         ? QRectF()
                         : QFontMetricsF(textFont).boundingRect(inner, Qt::AlignHCenter | Qt::TextWordWrap, text);
    // Symbol and text are centred as one block. In a view 100 high the inner height is 84; a
    // symbol of 30 and a text of 28 make 64, so the block starts at 18 and the text at 54.
    double total = symbolMetrics.height() + (text.isEmpty() ? 0 : 6 + textBox.height());
    double y = inner.top() + (inner.height() - total) / 2;
    p.setPen(Theme::secondary());
    p.setFont(symbolFont);
    p.drawText(QRectF(inner.left(), y, inner.width(), symbolMetrics.height()), Qt::AlignCenter, symbol);
    if (!text.isEmpty()) {
        p.setFont(textFont);
        p.drawText(QRectF(inner.left(), y + symbolMetrics.height() + 6, inner.width(), textBox.height()),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }
}

void MirrorView::mouseReleaseEvent(QMouseEvent* event) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    // Acting on release lets the user back out by moving off the shape, whose cut corners do not
    // count.
    if (event->button() != Qt::LeftButton || !shape.contains(event->position())) return;
    // Tested before the camera is switched, because a new request cannot help once access is
    // denied; the settings page opens instead.
    if (camera_.authorization() == CameraController::Access::denied) {
        SystemSettings::open("Privacy_Camera");
        return;
    }
    if (camera_.isRunning())
        camera_.stop();
    else
        camera_.requestAccessAndStart();
}

}  // namespace brimlet
