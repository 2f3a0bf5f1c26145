#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/storage/JSONValue.h"

namespace brimlet {

// A read-only look at one JSON value, either in a JSONValue tree or straight
// in a parsed JSONDocument, so that records decode from a file's text with no
// tree built in between. Cheap to copy; valid while its tree or document lives.
class JSONView {
public:
    using Kind = JSONValue::Kind;

    JSONView(const JSONValue& value);  // implicit: every JSONValue is a view
    // A placeholder to assign over (in tables of members); never read one.
    JSONView() = default;

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    // The payload when the kind matches, else nothing.
    std::optional<bool> boolean() const;
    std::optional<double> number() const;
    std::optional<std::string_view> string() const;

    // The elements of an array, in order; empty for anything else.
    std::vector<JSONView> elements() const;
    // The member under the key (the last one when a key repeats), or nothing
    // when this is not an object or has no such member.
    std::optional<JSONView> member(std::string_view key) const;
    // The members of an object (in text order in a document, by key in a
    // tree); empty for anything else.
    std::vector<std::pair<std::string_view, JSONView>> members() const;
    // The same into `out`, without allocating: gives the number of members
    // and fills the first `capacity` of them.
    size_t members(std::pair<std::string_view, JSONView>* out, size_t capacity) const;
    // Whether this looks straight into a parsed document (not a tree).
    bool inDocument() const { return tree_ == nullptr; }

    // A tree copy, for values whose shape no record fixes.
    JSONValue value() const;

private:
    friend class JSONDocument;
    // A view of a parser's element, copied from its bytes.
    static JSONView ofElement(const void* element, size_t size);

    const JSONValue* tree_ = nullptr;  // null: the element below is in a document
    alignas(8) unsigned char element_[16] = {};
};

}  // namespace brimlet
