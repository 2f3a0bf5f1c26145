/*
 * Decides which formats an image file can be converted to and where the result is written. targets
 * works from the file's extension alone and never opens the file; it lowercases the extension
 * first, because imageExtensions and sourceFormat match lower case only. outputPath then combines
 * the source's folder and base name with fileExtension and leaves the search for a free name to
 * TrayLogic::uniquePath.
 */
#include "core/items/ConvertibleFormat.h"

#include "core/items/ItemPath.h"
#include "core/items/TrayLogic.h"

namespace brimlet::ConvertibleFormatInfo {

namespace {
// Changes A to Z only, so the bytes of non-ASCII UTF-8 characters pass through untouched.
std::string asciiLowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
}  // namespace

std::string_view title(ConvertibleFormat format) {
    switch (format) {
        case ConvertibleFormat::png:
            return "PNG";
        case ConvertibleFormat::jpeg:
            return "JPEG";
        case ConvertibleFormat::heic:
            return "HEIC";
        case ConvertibleFormat::tiff:
            return "TIFF";
        case ConvertibleFormat::pdf:
            return "PDF";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return {};
}

std::string_view fileExtension(ConvertibleFormat format) {
    return format == ConvertibleFormat::jpeg ? "jpg" : rawValue(format);
}

const std::set<std::string, std::less<>>& imageExtensions() {
    static const std::set<std::string, std::less<>> extensions = {"png", "jpg",  "jpeg", "heic", "heif",
                                                                  "tif", "tiff", "gif",  "bmp",  "webp"};
    return extensions;
}

std::optional<ConvertibleFormat> sourceFormat(std::string_view ext) {
    if (ext == "png") return ConvertibleFormat::png;
    if (ext == "jpg" || ext == "jpeg") return ConvertibleFormat::jpeg;
    if (ext == "heic" || ext == "heif") return ConvertibleFormat::heic;
    if (ext == "tif" || ext == "tiff") return ConvertibleFormat::tiff;
    return std::nullopt;
}

std::vector<ConvertibleFormat> targets(std::string_view extension) {
    std::string ext = asciiLowercase(extension);
    if (!imageExtensions().contains(ext)) return {};
    auto source = sourceFormat(ext);
    std::vector<ConvertibleFormat> out;
    // "JPG" gives png, heic, tiff and pdf. For "gif" the source is empty, which equals no format,
    // so all five are offered.
    for (ConvertibleFormat format : allCases<ConvertibleFormat>())
        if (format != source) out.push_back(format);
    return out;
}

std::optional<std::string> outputPath(std::string_view sourcePath, ConvertibleFormat format, const PathTest& exists) {
    return TrayLogic::uniquePath(ItemPath::deletingLastComponent(sourcePath), ItemPath::baseName(sourcePath),
                                 fileExtension(format), exists);
}

}  // namespace brimlet::ConvertibleFormatInfo
