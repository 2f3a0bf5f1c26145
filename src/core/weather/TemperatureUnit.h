#pragma once

#include "core/storage/StringEnum.h"

namespace brimlet {

BRIMLET_STRING_ENUM(TemperatureUnit, celsius, fahrenheit);

}  // namespace brimlet
