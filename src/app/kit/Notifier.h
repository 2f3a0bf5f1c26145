#pragma once

#include <functional>
#include <string>

namespace brimlet {

// Local notifications through the desktop's notification service. Available
// while that service runs; otherwise every operation does nothing.
class Notifier {
public:
    enum class AuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

    static Notifier& shared();

    bool isAvailable() const;
    // The desktop asks no permission, so an available service grants at once;
    // the completion runs on a later main-thread turn, and never when unavailable.
    void requestAuthorization(std::function<void(bool granted)> completion = {});
    // Authorized while available, else not determined; on a later main-thread turn.
    void authorizationStatus(std::function<void(AuthorizationStatus)> completion);
    // Shown at once, with the default sound when `sound` is on.
    void post(const std::string& title, const std::string& body, bool sound);

private:
    Notifier() = default;
};

}  // namespace brimlet
