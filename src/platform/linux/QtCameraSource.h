#pragma once

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QObject>
#include <QVideoSink>
#include <memory>

#include "platform/CameraSource.h"

namespace brimlet {

// The front camera (else the default one) through Qt Multimedia: a capture
// session into a video sink whose frames become images. Access is denied
// when the camera's device node cannot be opened (the V4L2 node's mode or
// group keeps the user out).
class QtCameraSource final : public QObject, public CameraSource {
    Q_OBJECT
public:
    QtCameraSource();
    ~QtCameraSource() override;

    Access access() override;
    bool start() override;
    void stop() override;

private:
    QCameraDevice chooseDevice();
    void failed(Failure failure);

    void watchDevices();

    std::unique_ptr<QMediaDevices> devices_;  // made on first use: loading the camera stack costs
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QVideoSink> sink_;
};

}  // namespace brimlet
