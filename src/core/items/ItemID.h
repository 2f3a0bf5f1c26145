#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/storage/JSONCoding.h"

namespace brimlet {

// The UUID identities of the item records: written in the upper-case
// 36-character form, read in either case.
namespace ItemID {

// A new random id.
std::string make();

// The upper-case form of a UUID text, or nothing when the text is not one.
std::optional<std::string> canonical(std::string_view text);

// Reads a required UUID member of a record into its canonical form.
std::string required(JSONObjectReader& reader, std::string_view key);

}  // namespace ItemID

}  // namespace brimlet
