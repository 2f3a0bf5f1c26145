#pragma once

namespace brimlet {

// Whether the application may post input to others, and the synthetic paste.
namespace AccessibilityPermission {

bool isTrusted();
void requestTrust();
// Posts the paste shortcut to the front application; nothing without trust.
void paste();

}  // namespace AccessibilityPermission

}  // namespace brimlet
