#pragma once

// The one entry point of the application module, called by the application
// executable (the fast-mode executable execs it for the modes that need Qt).
// This header includes no Qt.
extern "C" {

// `mode` is "app" for the menu-bar application, "snapshot" for the snapshot
// renderer.
// Returns the process exit status.
int brimletbrimlet_app_main(const char* mode, int argc, char** argv);
}
