#include "platform/linux/BackendModule.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace brimlet::BackendModule {

namespace {

// The folder of the library holding this code: the modules are built and
// installed beside it, and nothing from outside chooses the path.
std::filesystem::path ownFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || !info.dli_fname) return {};
    std::error_code error;
    auto path = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::filesystem::path(info.dli_fname).parent_path() : path.parent_path();
}

}  // namespace

void* symbol(const char* module, const char* name) {
    static std::mutex lock;
    static std::map<std::string, void*> handles;  // null once a load has failed
    std::lock_guard guard(lock);
    auto [entry, isNew] = handles.try_emplace(module, nullptr);
    if (isNew) {
        auto path = ownFolder() / ("libbrimletbrimlet-" + std::string(module) + ".so");
        entry->second = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!entry->second) {
            const char* reason = ::dlerror();
            std::fprintf(stderr, "BrimletBrimlet: %s is unavailable: %s\n", path.c_str(), reason ? reason : "");
        }
    }
    if (!entry->second) return nullptr;
    void* found = ::dlsym(entry->second, name);
    if (!found) std::fprintf(stderr, "BrimletBrimlet: the module %s lacks %s\n", module, name);
    return found;
}

}  // namespace brimlet::BackendModule
