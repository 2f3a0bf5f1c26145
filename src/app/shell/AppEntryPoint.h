#pragma once

// The one C entry point of the application module. The executable loads the
// module with dlopen only for the modes that need Qt, looks this symbol up and
// calls it; nothing else crosses the boundary. This header includes no Qt so
// the executable can share the declaration.
extern "C" {

// The module's file name, looked for beside the executable.
inline constexpr const char* brimletAppModuleFileName = "libbrimletbrimlet-app.so";
// The entry point's symbol name, for dlsym.
inline constexpr const char* brimletAppEntrySymbol = "brimletbrimlet_app_main";

// `mode` is "app" for the menu-bar application (later also "snapshot").
// Returns the process exit status.
int brimletbrimlet_app_main(const char* mode, int argc, char** argv);
using BrimletAppEntry = int (*)(const char* mode, int argc, char** argv);
}
