#pragma once

#include <string_view>

#include "core/storage/StringEnum.h"

namespace brimlet {

// The ambient sounds of the focus timer.
BRIMLET_STRING_ENUM(FocusSound, off, white, pink, brown, rain, ocean);

namespace FocusSoundInfo {
// "Off", "White Noise", "Pink Noise", "Brown Noise", "Rain", "Ocean Waves".
std::string_view title(FocusSound sound);
// The symbol name the views map to an icon.
std::string_view symbol(FocusSound sound);
}  // namespace FocusSoundInfo

}  // namespace brimlet
