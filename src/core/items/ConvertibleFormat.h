#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/StringEnum.h"

namespace brimlet {

// The image formats a tray image can be converted to, in menu order.
BRIMLET_STRING_ENUM(ConvertibleFormat, png, jpeg, heic, tiff, pdf);

namespace ConvertibleFormatInfo {

using PathTest = std::function<bool(const std::string& path)>;

// "PNG", "JPEG", "HEIC", "TIFF", "PDF".
std::string_view title(ConvertibleFormat format);
// The raw text, except "jpg" for jpeg.
std::string_view fileExtension(ConvertibleFormat format);

// The ten lower-case extensions of files that count as convertible images.
const std::set<std::string, std::less<>>& imageExtensions();
// The format a lower-case image extension already is, if it is one of the five.
std::optional<ConvertibleFormat> sourceFormat(std::string_view lowercaseExtension);

// Every format but the file's own; nothing for a file that is no image.
std::vector<ConvertibleFormat> targets(std::string_view extension);

// Beside the source, with its extension replaced: "/a/photo.jpg", else
// "/a/photo 2.jpg" and so on; nothing once the numbered names run out.
std::optional<std::string> outputPath(std::string_view sourcePath, ConvertibleFormat format, const PathTest& exists);

}  // namespace ConvertibleFormatInfo

}  // namespace brimlet
