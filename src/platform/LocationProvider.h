#pragma once

#include <functional>

namespace brimlet {

// One-shot positions at about a kilometre's accuracy. Every answer arrives
// through the callbacks on a later main-thread turn, never inside the call.
class LocationProvider {
public:
    enum class Authorization { notDetermined, authorized, denied };
    // `denied`: the user or the desktop refused; `unavailable`: no location
    // service, or it found no position.
    enum class Failure { denied, unavailable };

    virtual ~LocationProvider() = default;

    virtual Authorization authorization() const = 0;
    // Asks for the right to locate; the answer comes through onAuthorizationChanged.
    virtual void requestAuthorization() = 0;
    // Asks for one position: onLocation or onFailure follows.
    virtual void requestLocation() = 0;

    std::function<void(double latitude, double longitude)> onLocation;
    std::function<void(Failure)> onFailure;
    std::function<void()> onAuthorizationChanged;
};

}  // namespace brimlet
