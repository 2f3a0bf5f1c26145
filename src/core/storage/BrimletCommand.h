#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/storage/StringEnum.h"

namespace brimlet {

inline constexpr std::string_view kBrimletBrimletVersion = "1.1.1";

namespace BrimletBrimletVersion {
inline constexpr std::string_view current = kBrimletBrimletVersion;
}

// A new random UUID in its upper-case 36-character text form.
std::string makeUUIDString();
// A UUID of the same form that is the same for the same name on every run
// (version 8 bits, 128 bits of stable hashing), for records that must keep
// one id when they are made again.
std::string nameBasedUUIDString(std::string_view name);
// The text as a UUID in that form (hex digits upper-cased), or nothing when
// it is not a UUID's 8-4-4-4-12 hex form.
std::optional<std::string> canonicalUUIDString(std::string_view text);

BRIMLET_STRING_ENUM(BrimletCommandAction, focusStart, focusPause, focusResume, focusStop, focusAddFive, openBrimlet,
                    closeBrimlet, toggleBrimlet, reload);

// What another process asks the running application to do.
struct BrimletCommand {
    using Action = BrimletCommandAction;

    std::string id = makeUUIDString();
    Action action = Action::toggleBrimlet;
    std::optional<double> minutes;
    std::optional<std::string> label;
    std::optional<std::string> tab;

    BrimletCommand() = default;
    explicit BrimletCommand(Action a) : action(a) {}

    // Compact JSON, sorted keys, escaped slashes; nothing when a number is not finite.
    std::optional<std::string> encodedString() const;
    static std::optional<BrimletCommand> decode(std::string_view text);
    // Shortens the label, at a character boundary, until the encoded command
    // takes at most maxBytes; false when it cannot fit even without a label.
    bool fitEncoding(size_t maxBytes);

    friend bool operator==(const BrimletCommand&, const BrimletCommand&) = default;
};

}  // namespace brimlet
