// The event-sound module: libcanberra, loaded with the first sound played.
#include "platform/linux/FreedesktopSoundPlayer.h"

extern "C" __attribute__((visibility("default"))) brimlet::SystemSoundPlayer* brimlet_make_sound_player() {
    return new brimlet::FreedesktopSoundPlayer();
}
