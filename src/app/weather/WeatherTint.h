#pragma once

#include <QColor>
#include <string_view>

namespace brimlet {

// The icon font draws in one colour, so each weather symbol gets the tint
// that its multicoloured form would mostly show.
namespace WeatherTint {

QColor forSymbol(std::string_view symbolName);

}  // namespace WeatherTint

}  // namespace brimlet
