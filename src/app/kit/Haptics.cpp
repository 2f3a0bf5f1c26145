/*
 * Plays a pattern through the platform after asking the preference at each call, so a changed
 * setting counts from the next one.
 */
#include "app/kit/Haptics.h"

#include "core/settings/Preferences.h"
#include "platform/Platform.h"

namespace brimlet::Haptics {

namespace {

void perform(HapticPerformer::Pattern pattern) {
    if (!Preferences::shared().haptics()) return;
    Platform::haptics().perform(pattern);
}

}  // namespace

void tap() {
    perform(HapticPerformer::Pattern::alignment);
}
void levelChange() {
    perform(HapticPerformer::Pattern::levelChange);
}

}  // namespace brimlet::Haptics
