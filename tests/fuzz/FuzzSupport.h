#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Shared by the fuzz targets: each defines LLVMFuzzerTestOneInput and states
// the property it checks with fuzzCheck, which aborts (a finding) when the
// property does not hold.
namespace brimlet::fuzz {

inline void fuzzCheck(bool holds, std::string_view property, std::string_view detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "property violated: %.*s\n%.*s\n", static_cast<int>(property.size()), property.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline std::string_view bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Takes a leading byte to choose among variants (an agent, a zone, a split).
inline uint8_t takeByte(std::string_view& input) {
    if (input.empty()) return 0;
    auto b = static_cast<uint8_t>(input.front());
    input.remove_prefix(1);
    return b;
}

}  // namespace brimlet::fuzz
