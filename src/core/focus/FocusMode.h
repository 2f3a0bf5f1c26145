#pragma once

#include "core/storage/StringEnum.h"

namespace brimlet {

// Counting down to a target, or counting up without end.
BRIMLET_STRING_ENUM(FocusMode, countdown, stopwatch);

}  // namespace brimlet
