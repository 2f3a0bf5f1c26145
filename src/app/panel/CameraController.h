#pragma once

#include <QImage>
#include <QObject>

#include "platform/CameraSource.h"

namespace brimlet {

// The mirror's one camera. It starts only on the user's request while a
// mirror view is on screen, and stops when asked or when the last mirror view
// leaves the screen; a runtime failure stops it, and a camera that went
// away is no longer there. Main thread only.
class CameraController : public QObject {
    Q_OBJECT
public:
    using Access = CameraSource::Access;

    explicit CameraController(CameraSource& source, QObject* parent = nullptr);
    ~CameraController() override;

    Access authorization() const { return authorization_; }
    bool isRunning() const { return running_; }
    bool hasCamera() const { return hasCamera_; }
    int viewers() const { return viewers_; }
    // The latest frame, as the camera delivered it (not yet mirrored).
    const QImage& frame() const { return frame_; }

    // Starts the mirror when access allows and a mirror view is on screen.
    void requestAccessAndStart();
    void stop();

    // Mirror views call these as they appear and disappear.
    void viewerAppeared();
    void viewerDisappeared();

Q_SIGNALS:
    void changed();
    void frameChanged();

private:
    void startSession();

    CameraSource& source_;
    Access authorization_ = Access::authorized;  // read afresh when a mirror shows
    bool running_ = false;
    bool hasCamera_ = true;
    int viewers_ = 0;
    QImage frame_;
};

}  // namespace brimlet
