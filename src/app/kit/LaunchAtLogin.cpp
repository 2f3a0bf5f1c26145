/*
 * Passes the login item setting straight to the platform; set() returns no result, so a caller
 * learns the real state from isEnabled().
 */
#include "app/kit/LaunchAtLogin.h"

#include "platform/Platform.h"
#include "platform/SystemLog.h"

namespace brimlet::LaunchAtLogin {

void set(bool enabled) {
    auto changed = Platform::loginItem().setEnabled(enabled);
    if (!changed) SystemLog::write("BrimletBrimlet: launch at login change failed: " + changed.error());
}

bool isEnabled() {
    return Platform::loginItem().isEnabled();
}

}  // namespace brimlet::LaunchAtLogin
