// The zip module: libarchive, loaded with the first archive made or opened.
#include "platform/linux/LibArchiveArchiver.h"

extern "C" __attribute__((visibility("default"))) brimlet::Archiver* brimlet_make_archiver() {
    return new brimlet::LibArchiveArchiver();
}
