#pragma once

namespace brimlet {

// The application's login item. A failed change is logged, never thrown.
namespace LaunchAtLogin {

void set(bool enabled);
bool isEnabled();

}  // namespace LaunchAtLogin

}  // namespace brimlet
