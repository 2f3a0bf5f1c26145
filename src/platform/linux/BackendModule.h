#pragma once

namespace brimlet::BackendModule {

// The backends whose libraries only a later feature needs (Evolution Data
// Server, Qt Multimedia, libcanberra, libarchive, libheif, Qt Network) are
// modules of their own beside the application module, loaded the first time
// one is used, so that a start maps none of those libraries.

// The exported function `name` of the module libbrimletbrimlet-<module>.so
// beside this library, or null when it cannot be loaded (said once on
// standard error, with the loader's reason). Safe from any thread.
void* symbol(const char* module, const char* name);

template <class Function>
Function* function(const char* module, const char* name) {
    return reinterpret_cast<Function*>(symbol(module, name));
}

}  // namespace brimlet::BackendModule
