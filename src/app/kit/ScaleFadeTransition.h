#pragma once

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "app/kit/Theme.h"

namespace brimlet {

// A widget entering or leaving with a scale and a fade, on a spring (the
// panel's unless told), about its centre or an edge. It is drawn from a picture of the widget on an overlay, so the
// widget and its children stay as they are; an entering widget is kept
// transparent until the overlay goes. Finished at once while motion is off.
class ScaleFadeTransition : public QWidget {
    Q_OBJECT
public:
    enum class Direction { enter, leave };

    // The overlay is a child of `host` over `target`'s place in it; `scale`
    // is the size the widget starts from (entering) or ends at (leaving).
    // Call `leave` before the target goes, `enter` once it has its place.
    // `anchor` is the point that stays put: the centre, or the middle of the
    // edge (or the corner) it names.
    static ScaleFadeTransition* leave(QWidget* target, QWidget* host, double scale,
                                      const Theme::Spring& spring = Theme::spring,
                                      Qt::Alignment anchor = Qt::AlignCenter);
    static ScaleFadeTransition* enter(QWidget* target, QWidget* host, double scale,
                                      const Theme::Spring& spring = Theme::spring,
                                      Qt::Alignment anchor = Qt::AlignCenter);

    bool isRunning() const { return animation_.state() == QAbstractAnimation::Running; }
    // Jumps to the end: the overlay goes, an entering widget is shown as it is.
    void finish();
    Direction direction() const { return direction_; }
    // Its spring, for stepping it in tests and pictures.
    QVariantAnimation& animation() { return animation_; }
    // How it stands now: opacity and scale of the picture.
    double opacity() const;
    double scale() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ScaleFadeTransition(QWidget* target, QWidget* host, Direction direction, double scale, const Theme::Spring& spring,
                        Qt::Alignment anchor);
    void start();

    QPointer<QWidget> target_;
    Direction direction_;
    double scale_;
    Qt::Alignment anchor_;
    double progress_ = 0;
    QPixmap picture_;
    QVariantAnimation animation_;
};

}  // namespace brimlet
