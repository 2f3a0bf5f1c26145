// The link and path rules: a parsed link rebuilds into the text that came in
// and parses again to the same parts; the path operations agree with each
// other, and no path that climbs with ".." is ever inside a folder.
#include "FuzzSupport.h"
#include "core/items/ItemPath.h"
#include "core/items/ParsedURL.h"

using namespace brimlet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::bytes(data, size);
    if (auto url = ParsedURL::parse(input)) {
        std::string text = url->text();
        fuzz::fuzzCheck(text == input, "a parsed link rebuilds into its text", text);
        auto again = ParsedURL::parse(text);
        fuzz::fuzzCheck(again && *again == *url, "a rebuilt link parses to the same parts", text);
    }

    // The input split at its first NUL: a folder and a path or name.
    size_t split = input.find('\0');
    std::string_view folder = input.substr(0, split);
    std::string_view other = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    std::string last = ItemPath::lastComponent(other);
    std::string extension = ItemPath::extension(other);
    std::string base = ItemPath::baseName(other);
    fuzz::fuzzCheck(extension.empty() || last == base + "." + extension, "base name and extension make the name", last);
    (void)ItemPath::deletingLastComponent(other);
    std::string joined = ItemPath::appending(folder, other);
    bool inside = ItemPath::isInside(other, folder);
    if (inside) {
        fuzz::fuzzCheck(other.find("/../") == std::string_view::npos && !other.ends_with("/.."),
                        "a path that climbs is never inside", other);
    }
    (void)joined;
    return 0;
}
