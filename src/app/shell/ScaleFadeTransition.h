#pragma once

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace brimlet {

// A widget entering or leaving with a scale about its centre and a fade, on
// the spring. It is drawn from a picture of the widget on an overlay, so the
// widget and its children stay as they are; an entering widget is kept
// transparent until the overlay goes. Finished at once while motion is off.
class ScaleFadeTransition : public QWidget {
    Q_OBJECT
public:
    enum class Direction { enter, leave };

    // The overlay is a child of `host` over `target`'s place in it; `scale`
    // is the size the widget starts from (entering) or ends at (leaving).
    // Call `leave` before the target goes, `enter` once it has its place.
    static ScaleFadeTransition* leave(QWidget* target, QWidget* host, double scale);
    static ScaleFadeTransition* enter(QWidget* target, QWidget* host, double scale);

    bool isRunning() const { return animation_.state() == QAbstractAnimation::Running; }
    // Jumps to the end: the overlay goes, an entering widget is shown as it is.
    void finish();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ScaleFadeTransition(QWidget* target, QWidget* host, Direction direction, double scale);
    void start();

    QPointer<QWidget> target_;
    Direction direction_;
    double scale_;
    double progress_ = 0;
    QPixmap picture_;
    QVariantAnimation animation_;
};

}  // namespace brimlet
