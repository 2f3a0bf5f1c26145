/*
 * Forwards notifications to the platform's center and answers permission questions itself, from
 * whether that center is available at the moment of the call.
 */
#include "app/kit/Notifier.h"

#include <QCoreApplication>
#include <QTimer>

#include "platform/Platform.h"

namespace brimlet {

Notifier& Notifier::shared() {
    static Notifier* notifier = new Notifier();  // lives for the process
    return *notifier;
}

bool Notifier::isAvailable() const {
    return Platform::notifications().isAvailable();
}

void Notifier::requestAuthorization(std::function<void(bool granted)> completion) {
    if (!isAvailable() || !completion) return;
    // The zero timer puts the completion off to the event loop, so it cannot run inside the
    // caller's own call.
    QTimer::singleShot(0, QCoreApplication::instance(), [completion = std::move(completion)] { completion(true); });
}

void Notifier::authorizationStatus(std::function<void(AuthorizationStatus)> completion) {
    if (!completion) return;
    // The status is taken now, not when the completion runs, so a service that stops in between is
    // still reported as authorized.
    AuthorizationStatus status = isAvailable() ? AuthorizationStatus::authorized : AuthorizationStatus::notDetermined;
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [completion = std::move(completion), status] { completion(status); });
}

void Notifier::post(const std::string& title, const std::string& body, bool sound) {
    NotificationCenter& center = Platform::notifications();
    if (!center.isAvailable()) return;
    center.post(title, body, sound);
}

}  // namespace brimlet
