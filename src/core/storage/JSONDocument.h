#pragma once

#include <sys/types.h>

#include <functional>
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

    // Reads a text whose top level is an array a piece at a time: `count`
    // gets the number of elements first, then `each` every element in order
    // (a view valid during the call). The memory of one piece's parse serves
    // the next, so a long list is never held parsed whole. False when the
    // text is not one valid JSON array (exactly when parse() would refuse it
    // or give another kind) or when `each` returns false. A few hundred
    // records a piece keep the parser's buffers small and warm.
    static bool forEachElement(std::string_view text, const std::function<void(size_t)>& count,
                               const std::function<bool(JSONView)>& each, size_t elementsPerPiece = 256);

    // Fills up to n bytes and gives how many; 0 at the end, -1 on a failure.
    using Read = std::function<ssize_t(char* bytes, size_t n)>;
    // The same for a text given by `read`, about `sizeHint` bytes long, held
    // a part at a time when it is in the layout this program writes (and
    // whole otherwise): false also when the text runs past `maxBytes` or a
    // read fails. `reserve` gets an estimate of the number of elements.
    static bool forEachElement(const Read& read, size_t sizeHint, size_t maxBytes,
                               const std::function<void(size_t)>& reserve, const std::function<bool(JSONView)>& each,
                               size_t elementsPerPiece = 256);

private:
    struct Parsed;
    explicit JSONDocument(std::unique_ptr<Parsed> parsed);
    std::unique_ptr<Parsed> parsed_;
};

}  // namespace brimlet
