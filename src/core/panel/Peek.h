#pragma once

#include <optional>
#include <string>

#include "core/panel/ClosedPresentation.h"
#include "core/storage/BrimletCommand.h"

namespace brimlet {

// A short notice that stands in for the live activities for a few seconds.
// Two peeks with the same content but different ids are different.
struct Peek {
    std::string id = makeUUIDString();
    std::optional<ClosedPresentation::Side> left;
    std::optional<ClosedPresentation::Side> right;
    std::optional<ClosedPresentation::Caption> caption;
    // Its button; what it does is given to LiveActivityCenter::show.
    std::optional<ClosedPresentation::Action> action;

    ClosedPresentation presentation() const { return {left, right, caption, caption ? action : std::nullopt}; }

    friend bool operator==(const Peek&, const Peek&) = default;
};

}  // namespace brimlet
