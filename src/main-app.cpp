// The application executable: the Qt modes, reached through an exec from the
// command-line executable beside it, so the process keeps its id and its
// arguments. It links the shared core, so the process holds one copy of it.
#include <sys/prctl.h>

#include <cstring>

#include "app/shell/AppEntryPoint.h"

int main(int argc, char** argv) {
    // Process lists and `killall brimletbrimlet` keep seeing the name users started.
    ::prctl(PR_SET_NAME, "brimletbrimlet", 0, 0, 0);
    // The same precedence as the command-line executable: reaching here with
    // "--snapshot" means the snapshot renderer.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--snapshot") == 0) return brimletbrimlet_app_main("snapshot", argc, argv);
    return brimletbrimlet_app_main("app", argc, argv);
}
