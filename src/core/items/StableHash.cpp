/*
 * Hashes bytes into a 64-bit number and writes it as text; both fnv1a overloads end in fnv1aValue
 * and hex, so the text and number forms agree.
 */
#include "core/items/StableHash.h"

namespace brimlet::StableHash {

namespace {
constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kPrime = 0x100000001b3ull;

std::string hex(uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    // The lowest four bits come off first, so digits are filled from the right: 0x1f gives
    // fourteen zeros and "1f".
    for (int i = 15; i >= 0; --i) {
        out[static_cast<size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return out;
}
}  // namespace

uint64_t fnv1aValue(std::span<const uint8_t> bytes) {
    uint64_t hash = kOffsetBasis;
    for (uint8_t byte : bytes) {
        // The xor must come before the multiplication; swapping them changes the stored hashes.
        hash ^= byte;
        hash *= kPrime;  // unsigned: wraps modulo 2^64
    }
    return hash;
}

std::string fnv1a(std::span<const uint8_t> bytes) {
    return hex(fnv1aValue(bytes));
}

std::string fnv1a(std::string_view text) {
    return fnv1a(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace brimlet::StableHash
