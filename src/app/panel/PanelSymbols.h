#pragma once

#include <QFont>
#include <QString>
#include <string_view>

namespace brimlet::PanelSymbols {

// The icon-font ligature of a symbol name used by the panel; "" when unknown.
QString ligature(std::string_view symbolName);
// The icon font at the pixel size.
QFont font(double pixelSize);

}  // namespace brimlet::PanelSymbols
