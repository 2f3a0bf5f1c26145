/*
 * Turns the argument list of one macro into an enum class and a table of its case names, built at
 * compile time. The list is stringized, counted, split and trimmed into an array, and a case's
 * value is its index there. The conversions both ways rest on that, so cases must be plain names
 * without initialisers.
 */
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace brimlet {

// Enumerations whose raw value is the case name. Declare with
// BRIMLET_STRING_ENUM(Name, a, b, c) inside namespace brimlet; then
// rawValue(e), enumFromRaw<Name>(text) and allCases<Name>() work, and the
// (at namespace scope only: it specialises EnumNames)
// JSON coding stores the raw string.
template <class E>
struct EnumNames;

template <class E>
concept StringEnum = requires {
    EnumNames<E>::names;
};

namespace detail {

// One more than the commas: "a, b, c" holds two, so three names. An empty list still counts as
// one.
constexpr size_t countEnumNames(std::string_view list) {
    size_t count = 1;
    for (char c : list)
        if (c == ',') ++count;
    return count;
}

// N must be the count for this same list. For "a, b" the first pass takes "a" and moves pos past
// the comma to 2; the second skips the blank, finds no comma and takes "b" up to the end. The
// views point into the characters of list, which must outlive them.
template <size_t N>
constexpr std::array<std::string_view, N> splitEnumNames(std::string_view list) {
    std::array<std::string_view, N> out{};
    size_t index = 0;
    size_t pos = 0;
    while (index < N) {
        while (pos < list.size() && (list[pos] == ' ' || list[pos] == '\n')) ++pos;
        size_t end = list.find(',', pos);
        if (end == std::string_view::npos) end = list.size();
        size_t last = end;
        while (last > pos && (list[last - 1] == ' ' || list[last - 1] == '\n')) --last;
        out[index++] = list.substr(pos, last - pos);
        pos = end + 1;
    }
    return out;
}

}  // namespace detail

template <StringEnum E>
constexpr std::string_view rawValue(E value) {
    // The value must be a declared case, since it indexes the array directly.
    return EnumNames<E>::names[static_cast<size_t>(value)];
}

// Exact, case-sensitive match only.
template <StringEnum E>
constexpr std::optional<E> enumFromRaw(std::string_view text) {
    const auto& names = EnumNames<E>::names;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

template <StringEnum E>
constexpr auto allCases() {
    constexpr size_t n = EnumNames<E>::names.size();
    std::array<E, n> out{};
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<E>(i);
    return out;
}

}  // namespace brimlet

#define BRIMLET_STRING_ENUM(Name, ...)                                                        \
    enum class Name { __VA_ARGS__ };                                                          \
    template <>                                                                               \
    struct EnumNames<Name> {                                                                  \
        static constexpr std::string_view list = #__VA_ARGS__;                                \
        static constexpr auto names =                                                         \
            ::brimlet::detail::splitEnumNames<::brimlet::detail::countEnumNames(list)>(list); \
    }
