#include "fakes/MemoryDefaultsStore.h"
