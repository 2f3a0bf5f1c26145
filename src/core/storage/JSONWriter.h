#pragma once

#include <optional>
#include <string>

#include "core/storage/JSONValue.h"

namespace brimlet {

// The project's one JSON writer. Keys always come out sorted; whole numbers
// below 2^53 are written as integers, others in their shortest round-trip form.
namespace JSONWriter {

struct Options {
    bool pretty = false;
    // Data files and the command channel escape "/"; JSONValue's own text does not.
    bool escapeSlashes = false;
};

// Nothing when a number anywhere in the tree is not finite.
std::optional<std::string> write(const JSONValue& value, Options options);

// Appends the tree's text to `out` as if it stood `depth` levels deep (the
// indentation of pretty text). False, with `out` partly written, when a
// number anywhere in the tree is not finite.
bool append(std::string& out, const JSONValue& value, Options options, int depth = 0);

// Appends a line break and the indentation of `depth` levels when pretty.
void appendNewline(std::string& out, Options options, int depth);

// Appends the JSON string literal for the text (invalid UTF-8 becomes U+FFFD).
void appendString(std::string& out, std::string_view text, bool escapeSlashes);
// Whether the text needs no escape: its string literal is the text in quotes.
bool standsAsItIs(std::string_view text, bool escapeSlashes);

// The same without the quotes: what stands between them.
void appendStringContent(std::string& out, std::string_view text, bool escapeSlashes);

// Shortest text that reads back as the same double; whole numbers below 2^53
// as integers. Nothing for NaN and infinities.
std::optional<std::string> numberText(double value);

}  // namespace JSONWriter

}  // namespace brimlet
