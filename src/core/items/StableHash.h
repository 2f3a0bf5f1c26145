#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brimlet {

// The 64-bit FNV-1a hash, the same in every process and on every run, so
// stored hashes stay comparable.
namespace StableHash {

uint64_t fnv1aValue(std::span<const uint8_t> bytes);

// The hash as exactly 16 lower-case hexadecimal digits.
std::string fnv1a(std::span<const uint8_t> bytes);
// Over the text's UTF-8 bytes (or any byte string held in a std::string).
std::string fnv1a(std::string_view text);

}  // namespace StableHash

}  // namespace brimlet
