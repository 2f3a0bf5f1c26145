#pragma once

#include <QImage>
#include <functional>

namespace brimlet {

// The front camera as a source of frames for the mirror.
class CameraSource {
public:
    enum class Access {
        authorized,
        denied,  // a camera exists, but its device cannot be opened
    };
    enum class Failure {
        busy,  // the device is there but failed (in use elsewhere, say)
        gone,  // the device went away
    };

    virtual ~CameraSource() = default;

    virtual Access access() = 0;
    // Starts delivering frames; false when there is no camera or it cannot start.
    virtual bool start() = 0;
    virtual void stop() = 0;

    // Each new frame, on the main thread, while started.
    std::function<void(const QImage&)> onFrame;
    // A runtime failure after a start; the source has stopped.
    std::function<void(Failure)> onFailure;
};

}  // namespace brimlet
