#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <optional>
#include <string_view>
#include <vector>

namespace brimlet {

// The system's symbol names (such as "bolt.fill") drawn with the Material
// Icons font through one table of ligatures.
namespace Symbols {

// The ligature of a symbol name, or nothing for a name outside the table.
std::optional<std::string_view> ligature(std::string_view symbolName);
// Every symbol name of the table, sorted.
std::vector<std::string_view> allNames();
// The ligature text to draw; the question-mark symbol for an unknown name.
QString text(std::string_view symbolName);
// The icon font at a pixel size (loaded from the package's file when
// fontconfig does not know it).
QFont font(qreal pixelSize);
QPixmap pixmap(std::string_view symbolName, int pixelSize, const QColor& color, qreal devicePixelRatio = 1.0);
QIcon icon(std::string_view symbolName, const QColor& color);

}  // namespace Symbols

}  // namespace brimlet
