/*
 * Forwards the trust query and request to the platform's synthetic input, and posts a paste after
 * checking trust at that moment.
 */
#include "app/kit/AccessibilityPermission.h"

#include "platform/Platform.h"

namespace brimlet::AccessibilityPermission {

bool isTrusted() {
    return Platform::syntheticInput().isTrusted();
}

void requestTrust() {
    Platform::syntheticInput().requestTrust();
}

void paste() {
    SyntheticInput& input = Platform::syntheticInput();
    if (!input.isTrusted()) return;
    input.postPaste();
}

}  // namespace brimlet::AccessibilityPermission
