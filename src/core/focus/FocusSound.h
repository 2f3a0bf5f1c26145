#pragma once

#include "core/storage/StringEnum.h"

namespace brimlet {

// The ambient sounds of the focus timer.
BRIMLET_STRING_ENUM(FocusSound, off, white, pink, brown, rain, ocean);

}  // namespace brimlet
