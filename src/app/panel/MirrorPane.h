#pragma once

#include <QWidget>

class QLabel;

namespace brimlet {

class CameraController;
class MirrorView;
class PillButton;

// The Mirror tab: the mirror at 4:3 beside its title, a line of help and the
// camera's on/off button.
class MirrorPane : public QWidget {
    Q_OBJECT
public:
    explicit MirrorPane(CameraController& camera, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void update();

    CameraController& camera_;
    MirrorView* mirror_;
    QLabel* title_;
    QLabel* help_;
    PillButton* button_;
};

}  // namespace brimlet
