#pragma once

#include <QFont>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace brimlet {

class FocusController;

// The circular progress ring of the focus timer with its clock text: an
// orange track, the arc of the session's progress from the top clockwise,
// and "Ready" or the clock with "left" or "elapsed" under it.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    FocusRing(FocusController& focus, double size, double lineWidth, QWidget* parent = nullptr);

    // The arc's progress now (it moves to the controller's over 0.9 s).
    double shownProgress() const { return shown_; }
    // The arc's target: the controller's progress, 0 while idle.
    double targetProgress() const;
    QString clockText() const;
    QString caption() const;
    void finishAnimation();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void follow();

    FocusController& focus_;
    double size_;
    double lineWidth_;
    double shown_ = 0;
    // Made once: a frame only lays out its two texts.
    QFont clockFont_, captionFont_;
    // The track never changes: drawn once per pixel ratio, as its
    // antialiased stroke costs most of a frame.
    QPixmap track_;
    double clockHeight_ = 0, captionHeight_ = 0;
    QVariantAnimation animation_;
};

}  // namespace brimlet
