#pragma once

#include <optional>
#include <string>
#include <variant>

#include "core/storage/Date.h"

namespace brimlet {

// What one closed shape shows: up to one side left and one right of the
// cut-out, and an optional caption line under it, which may end in a button.
// All absent: the bare cut-out.
struct ClosedPresentation {
    enum class Tint { accent, artwork, green, orange, red, yellow, white, blue };

    struct Battery {
        int level = 0;  // percent
        bool charging = false;
        friend bool operator==(const Battery&, const Battery&) = default;
    };
    struct Text {
        std::string text;
        Tint tint = Tint::white;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Icon {
        std::string symbol;  // a symbol name of the icon table
        Tint tint = Tint::white;
        friend bool operator==(const Icon&, const Icon&) = default;
    };
    struct Spinner {
        Tint tint = Tint::accent;
        friend bool operator==(const Spinner&, const Spinner&) = default;
    };
    // The time since `since`, counting up.
    struct Elapsed {
        Date since;
        Tint tint = Tint::accent;
        friend bool operator==(const Elapsed&, const Elapsed&) = default;
    };
    struct Artwork {
        friend bool operator==(const Artwork&, const Artwork&) = default;
    };
    struct Visualizer {
        friend bool operator==(const Visualizer&, const Visualizer&) = default;
    };
    struct FocusRing {
        friend bool operator==(const FocusRing&, const FocusRing&) = default;
    };
    struct FocusTime {
        friend bool operator==(const FocusTime&, const FocusTime&) = default;
    };

    using Side = std::variant<Battery, Text, Icon, Spinner, Elapsed, Artwork, Visualizer, FocusRing, FocusTime>;

    struct Caption {
        std::string title;
        std::optional<std::string> subtitle;
        friend bool operator==(const Caption&, const Caption&) = default;
    };

    // One button at the end of the caption line ("Join"); a click on it runs
    // the peek's action instead of opening the panel.
    struct Action {
        std::string title;
        Tint tint = Tint::accent;
        friend bool operator==(const Action&, const Action&) = default;
    };

    std::optional<Side> left;
    std::optional<Side> right;
    std::optional<Caption> caption;
    std::optional<Action> action;  // shown only with a caption

    bool hasSides() const { return left.has_value() || right.has_value(); }
    bool isEmpty() const { return !hasSides() && !caption.has_value(); }

    friend bool operator==(const ClosedPresentation&, const ClosedPresentation&) = default;
};

}  // namespace brimlet
