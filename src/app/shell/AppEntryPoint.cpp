/*
 * Matches the mode word exactly and hands argc and argv on to the chosen program, whose result
 * becomes the exit status; a null mode counts as an unknown one and returns 1.
 */
#include "app/shell/AppEntryPoint.h"

#include <cstdio>
#include <string_view>

#include "app/shell/BrimletApplication.h"
#include "app/snapshot/SnapshotRenderer.h"

extern "C" __attribute__((visibility("default"))) int brimletbrimlet_app_main(const char* mode, int argc, char** argv) {
    std::string_view which = mode ? mode : "";
    if (which == "app") return brimlet::BrimletApplication::run(argc, argv);
    if (which == "snapshot") return brimlet::SnapshotRenderer::run(argc, argv);
    std::fprintf(stderr, "BrimletBrimlet: the application module has no mode \"%.*s\".\n",
                 static_cast<int>(which.size()), which.data());
    return 1;
}
