/*
 * Hands camera pictures as images to one callback and reports failures to another. start() picks a
 * device and wires a camera, a capture session and a video sink together; stop() takes them apart
 * at once, while failed() lets them go on a later turn and then tells the owner. A set camera
 * pointer marks the source as running: start() then has nothing to do, and without it changes in
 * the device list are ignored.
 */
#include "platform/linux/QtCameraSource.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QVideoFrame>
#include <cerrno>

#include "platform/SystemLog.h"

namespace brimlet {

namespace {

// GStreamer, under the camera, aborts the whole process when it cannot make
// a pipe: with fewer descriptors than this left, the camera is not started.
constexpr long cameraDescriptors = 64;

// Compares the soft limit with the descriptors now open: a limit of 1024 with 970 open leaves 54,
// fewer than 64, and the camera is refused. An unknown or unlimited limit counts as enough.
bool descriptorsToSpare() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return false;  // not one left, or no way to count them
    long open = 0;
    while (::readdir(folder)) ++open;
    ::closedir(folder);
    open -= 3;  // ".", ".." and the listing's own
    if (static_cast<long>(limit.rlim_cur) - open >= cameraDescriptors) return true;
    SystemLog::write("BrimletBrimlet: the camera is not started: too few file descriptors are left (ulimit -n).");
    return false;
}

}  // namespace

QtCameraSource::QtCameraSource() = default;

void QtCameraSource::watchDevices() {
    if (devices_) return;
    devices_ = std::make_unique<QMediaDevices>();
    connect(devices_.get(), &QMediaDevices::videoInputsChanged, this, [this] {
        // The signal comes for any change in the list, so the running camera is looked up by its
        // ID; plugging in another one does nothing.
        if (!camera_) return;
        QByteArray id = camera_->cameraDevice().id();
        for (const QCameraDevice& device : QMediaDevices::videoInputs())
            if (device.id() == id) return;
        failed(Failure::gone);
    });
}

QtCameraSource::~QtCameraSource() {
    stop();
}

// Prefers a front camera, then the system's default, then the first in the list. The descriptors
// are checked before the devices are asked for, and not again while a camera runs. A null device
// means none can be used.
QCameraDevice QtCameraSource::chooseDevice() {
    if (!camera_ && !descriptorsToSpare()) return QCameraDevice();
    watchDevices();
    const auto inputs = QMediaDevices::videoInputs();
    for (const QCameraDevice& device : inputs)
        if (device.position() == QCameraDevice::FrontFace) return device;
    QCameraDevice fallback = QMediaDevices::defaultVideoInput();
    if (!fallback.isNull()) return fallback;
    return inputs.isEmpty() ? QCameraDevice() : inputs.first();
}

CameraSource::Access QtCameraSource::access() {
    QCameraDevice device = chooseDevice();
    // Having no camera is not a denial: it counts as authorized here, and start() is what returns
    // false.
    QByteArray id = device.id();
    // The GStreamer back end names V4L2 cameras by their device node.
    if (device.isNull() || !id.startsWith("/dev/")) return Access::authorized;
    // Opening the node is the permission test, and it is closed again at once. Only EACCES and
    // EPERM mean denied; a failure such as EBUSY says nothing about permission.
    int fd = ::open(id.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM ? Access::denied : Access::authorized;
    ::close(fd);
    return Access::authorized;
}

bool QtCameraSource::start() {
    if (camera_) return true;
    QCameraDevice device = chooseDevice();
    if (device.isNull()) return false;
    camera_ = std::make_unique<QCamera>(device);
    session_ = std::make_unique<QMediaCaptureSession>();
    sink_ = std::make_unique<QVideoSink>();
    session_->setCamera(camera_.get());
    session_->setVideoSink(sink_.get());
    connect(sink_.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!onFrame || !frame.isValid()) return;
        QImage image = frame.toImage();
        // A frame that cannot be converted gives a null image and is skipped.
        if (!image.isNull()) onFrame(image);
    });
    connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString& text) {
        if (error == QCamera::NoError) return;
        SystemLog::write("mirror: the camera failed: " + text.toStdString());
        failed(Failure::busy);
    });
    camera_->start();
    if (camera_->error() != QCamera::NoError) {
        stop();
        return false;
    }
    return true;
}

void QtCameraSource::stop() {
    if (camera_) camera_->stop();
    // The session lets go of the camera and the sink before they are deleted. Each step copes with
    // null, so stopping twice, or without a start, does no harm.
    if (session_) {
        session_->setVideoSink(nullptr);
        session_->setCamera(nullptr);
    }
    sink_.reset();
    session_.reset();
    camera_.reset();
}

void QtCameraSource::failed(Failure failure) {
    // Released on a later turn: this may run inside the camera's own signal.
    if (session_) {
        session_->setVideoSink(nullptr);
        session_->setCamera(nullptr);
    }
    // The members are emptied before the callback runs, so the owner may call start() from it and
    // get new objects while the old ones still await deletion.
    QCamera* camera = camera_.release();
    QMediaCaptureSession* session = session_.release();
    QVideoSink* sink = sink_.release();
    if (camera) camera->deleteLater();
    if (session) session->deleteLater();
    if (sink) sink->deleteLater();
    if (onFailure) onFailure(failure);
}

}  // namespace brimlet
