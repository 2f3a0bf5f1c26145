#pragma once

#include <QWidget>

namespace brimlet {

class CameraController;

// The mirror: the camera's picture flipped left to right and filling the
// view, or, while the camera is off, what a click will do. Counts itself as
// a viewer while on screen, so the camera stops when the last one hides.
class MirrorView : public QWidget {
    Q_OBJECT
public:
    MirrorView(CameraController& camera, double cornerRadius, bool compact, QWidget* parent = nullptr);
    ~MirrorView() override;

    // The picture as drawn: mirrored and aspect-filled into `size`.
    static QImage mirroredFill(const QImage& frame, QSize size);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void updateToolTip();

    CameraController& camera_;
    double cornerRadius_;
    bool compact_;
    bool counted_ = false;
};

}  // namespace brimlet
