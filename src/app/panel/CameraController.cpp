#include "app/panel/CameraController.h"

namespace brimlet {

CameraController::CameraController(CameraSource& source, QObject* parent) : QObject(parent), source_(source) {
    source_.onFrame = [this](const QImage& image) {
        if (!running_) return;
        frame_ = image;
        Q_EMIT frameChanged();
    };
    source_.onFailure = [this](CameraSource::Failure failure) {
        running_ = false;
        frame_ = QImage();
        if (failure == CameraSource::Failure::gone) hasCamera_ = false;
        Q_EMIT changed();
    };
}

CameraController::~CameraController() {
    source_.onFrame = {};
    source_.onFailure = {};
    if (running_) source_.stop();
}

void CameraController::requestAccessAndStart() {
    authorization_ = source_.access();
    if (authorization_ == Access::denied) {
        Q_EMIT changed();
        return;
    }
    startSession();
}

void CameraController::startSession() {
    // A start that comes when no mirror is on screen any more would run the
    // camera unseen.
    if (viewers_ <= 0 || running_) return;
    bool started = source_.start();
    hasCamera_ = started;
    running_ = started;
    Q_EMIT changed();
}

void CameraController::stop() {
    if (!running_) return;
    source_.stop();
    running_ = false;
    frame_ = QImage();
    Q_EMIT changed();
}

void CameraController::viewerAppeared() {
    // Read when a mirror first shows, so the camera stack loads only then.
    if (viewers_++ == 0) {
        Access access = source_.access();
        if (access != authorization_) {
            authorization_ = access;
            Q_EMIT changed();
        }
    }
}

void CameraController::viewerDisappeared() {
    if (viewers_ <= 1) {
        viewers_ = 0;
        stop();
        return;
    }
    --viewers_;
}

}  // namespace brimlet
