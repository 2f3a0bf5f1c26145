#pragma once

#include <QTimer>

#include "platform/LocationProvider.h"

namespace brimlet::test {

// Answers as the test tells it: a fixed status, and positions or failures
// delivered on a later turn when `answer` is set, else held until the test
// calls deliver().
class FakeLocationProvider final : public LocationProvider {
public:
    Authorization authorization() const override { return status; }
    void requestAuthorization() override { ++authorizationRequests; }
    void requestLocation() override {
        ++locationRequests;
        if (autoAnswer) QTimer::singleShot(0, [this] { deliver(); });
    }

    void deliver() {
        if (failure) {
            if (onFailure) onFailure(*failure);
        } else if (onLocation) {
            onLocation(latitude, longitude);
        }
    }
    void grant() {
        status = Authorization::authorized;
        if (onAuthorizationChanged) onAuthorizationChanged();
    }

    Authorization status = Authorization::authorized;
    bool autoAnswer = true;
    double latitude = 52.52;
    double longitude = 13.405;
    std::optional<Failure> failure;
    int authorizationRequests = 0;
    int locationRequests = 0;
};

}  // namespace brimlet::test
