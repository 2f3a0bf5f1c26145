#pragma once

namespace brimlet {

// The application mode: creates the QApplication, claims the single-instance
// name, runs the start-up, the event loop and the shut-down.
namespace BrimletApplication {

// The D-Bus name one running instance per user holds.
inline constexpr const char* instanceBusName = "app.brimletbrimlet";

int run(int argc, char** argv);

}  // namespace BrimletApplication

}  // namespace brimlet
