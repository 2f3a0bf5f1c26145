#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/storage/JSONView.h"

namespace brimlet {

// One parsed JSON text, read through JSONView without building a tree.
// Nesting deeper than the parser's limit is invalid, never a crash; integers
// beyond 64 bits read as (imprecise) numbers, as JSON readers elsewhere do.
class JSONDocument {
public:
    // Nothing when the text is not one valid JSON text (a bare scalar is fine).
    static std::optional<JSONDocument> parse(std::string_view text);
    // The same, parsing in place when the text has room for the parser's
    // padding after it (a file read by FileIO has), so it is not copied.
    static std::optional<JSONDocument> parse(std::string&& text);

    JSONDocument(JSONDocument&&) noexcept;
    JSONDocument& operator=(JSONDocument&&) noexcept;
    ~JSONDocument();

    JSONView root() const;

private:
    struct Parsed;
    explicit JSONDocument(std::unique_ptr<Parsed> parsed);
    std::unique_ptr<Parsed> parsed_;
};

}  // namespace brimlet
