#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include "platform/CameraSource.h"

namespace brimlet::test {

// A camera the test controls: whether it exists and may be opened, and the
// frames it delivers.
class FakeCameraSource final : public CameraSource {
public:
    Access access() override { return denied ? Access::denied : Access::authorized; }
    bool start() override {
        ++starts;
        running = present && !denied;
        return running;
    }
    void stop() override {
        ++stops;
        running = false;
    }
    void deliver(const QImage& frame) {
        if (running && onFrame) onFrame(frame);
    }
    void fail(Failure failure) {
        running = false;
        if (failure == Failure::gone) present = false;
        if (onFailure) onFailure(failure);
    }

    // A frame whose left half is red with a white block at the top left, and
    // whose right half is blue: mirrored, red shows on the right.
    static QImage asymmetricPattern(QSize size = QSize(640, 480)) {
        QImage image(size, QImage::Format_RGB32);
        QPainter p(&image);
        p.fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor(220, 40, 40));
        p.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), QColor(40, 90, 220));
        p.fillRect(QRect(size.width() / 16, size.height() / 12, size.width() / 6, size.height() / 5), Qt::white);
        return image;
    }

    bool present = true;
    bool denied = false;
    bool running = false;
    int starts = 0;
    int stops = 0;
};

}  // namespace brimlet::test
