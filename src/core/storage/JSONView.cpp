/*
 * Answers the same questions about a JSON value from either of two sources. With tree_ set, an
 * accessor reads the JSONValue behind it; with tree_ null, it rebuilds a simdjson element from the
 * bytes in element_ and asks the parsed document. Views of children, strings and keys are borrowed
 * from that same tree or document, and value() is what makes an independent copy. A wrong kind
 * gives an empty result in both branches.
 */
#include "core/storage/JSONView.h"

#include <simdjson.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace brimlet {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// A document's element is a trivially copyable pair of a document pointer and
// a tape position: the view keeps its bytes.
static_assert(sizeof(element) <= 16 && alignof(element) <= 8 && std::is_trivially_copyable_v<element>);

// The bytes are copied into a real element, since the array holds none that a cast pointer could
// read.
element elementIn(const unsigned char* bytes) {
    element e;
    std::memcpy(static_cast<void*>(&e), bytes, sizeof e);
    return e;
}

// Recurses once per nesting level. Each value_unsafe() skips the error check and relies on the
// case just matched.
JSONValue treeOf(element e) {
    switch (e.type()) {
        case element_type::NULL_VALUE:
            return JSONValue();
        case element_type::BOOL:
            return JSONValue(e.get_bool().value_unsafe());
        case element_type::INT64: {
            int64_t i = e.get_int64().value_unsafe();
            // 9007199254740993 (2^53 + 1) becomes 9007199254740992 here, differs when cast back,
            // and so keeps its digits through exactInteger.
            double d = static_cast<double>(i);
            // -2^63 is exact; anything else that rounds to ±2^63 or changes does not fit.
            if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<int64_t>(d) == i)
                return JSONValue(d);
            return JSONValue::exactInteger(d, std::to_string(i));
        }
        case element_type::UINT64: {
            uint64_t u = e.get_uint64().value_unsafe();
            double d = static_cast<double>(u);
            // The largest uint64_t rounds up to 2^64, which cannot be cast back, so the bound is
            // tested before the cast.
            if (d < 18446744073709551616.0 && static_cast<uint64_t>(d) == u) return JSONValue(d);
            return JSONValue::exactInteger(d, std::to_string(u));
        }
        case element_type::DOUBLE:
            return JSONValue(e.get_double().value_unsafe());
        case element_type::STRING:
            return JSONValue(std::string(e.get_string().value_unsafe()));
        case element_type::ARRAY: {
            simdjson::dom::array array = e.get_array().value_unsafe();
            JSONValue::Array out;
            // A hint only: simdjson caps the count it stores for very long arrays, and push_back
            // grows the vector for the rest.
            out.reserve(array.size());
            for (element child : array) out.push_back(treeOf(child));
            return JSONValue(std::move(out));
        }
        case element_type::OBJECT: {
            simdjson::dom::object object = e.get_object().value_unsafe();
            JSONValue::Object out;
            // Duplicate keys: the later member wins, as with most readers.
            for (auto field : object) out.insert_or_assign(std::string(field.key), treeOf(field.value));
            return JSONValue(std::move(out));
        }
    }
    return JSONValue();
}

JSONValue::Kind kindOf(element_type type) {
    switch (type) {
        case element_type::NULL_VALUE:
            return JSONValue::Kind::Null;
        case element_type::BOOL:
            return JSONValue::Kind::Bool;
        case element_type::INT64:
        case element_type::UINT64:
        case element_type::DOUBLE:
            return JSONValue::Kind::Number;
        case element_type::STRING:
            return JSONValue::Kind::String;
        case element_type::ARRAY:
            return JSONValue::Kind::Array;
        case element_type::OBJECT:
            return JSONValue::Kind::Object;
    }
    return JSONValue::Kind::Null;
}

}  // namespace

// Keeps the address, not a copy: a view made from a temporary JSONValue dangles once the full
// expression ends.
JSONView::JSONView(const JSONValue& value) : tree_(&value) {}

JSONView JSONView::ofElement(const void* bytes, size_t size) {
    JSONView view;
    // The static_assert above guarantees that an element fits, so the min cuts nothing off one.
    // tree_ stays null, which marks the view as one into a document.
    std::memcpy(view.element_, bytes, std::min(size, sizeof view.element_));
    return view;
}

JSONView::Kind JSONView::kind() const {
    if (tree_) return tree_->kind();
    return kindOf(elementIn(element_).type());
}

std::optional<bool> JSONView::boolean() const {
    if (tree_) {
        const bool* b = tree_->asBool();
        return b ? std::optional<bool>(*b) : std::nullopt;
    }
    bool b = false;
    // get() returns an error code, so true means the element is not a boolean.
    if (elementIn(element_).get(b)) return std::nullopt;
    return b;
}

std::optional<double> JSONView::number() const {
    if (tree_) {
        const double* d = tree_->asNumber();
        return d ? std::optional<double>(*d) : std::nullopt;
    }
    element e = elementIn(element_);
    if (kindOf(e.type()) != Kind::Number) return std::nullopt;
    // get_double() also converts the integer types, so 5 reads as 5.0; the kind test before it
    // makes value_unsafe() valid.
    return e.get_double().value_unsafe();
}

std::optional<std::string_view> JSONView::string() const {
    if (tree_) {
        const std::string* s = tree_->asString();
        return s ? std::optional<std::string_view>(*s) : std::nullopt;
    }
    std::string_view s;
    if (elementIn(element_).get(s)) return std::nullopt;
    return s;
}

std::vector<JSONView> JSONView::elements() const {
    std::vector<JSONView> out;
    if (tree_) {
        // Each element turns into a view through the implicit constructor and points at the tree's
        // own node.
        if (const JSONValue::Array* array = tree_->asArray()) out.assign(array->begin(), array->end());
        return out;
    }
    simdjson::dom::array array;
    if (elementIn(element_).get(array)) return out;
    out.reserve(array.size());
    for (element child : array) out.push_back(ofElement(&child, sizeof child));
    return out;
}

std::optional<JSONView> JSONView::member(std::string_view key) const {
    if (tree_) {
        const JSONValue* found = (*tree_)[key];
        return found ? std::optional<JSONView>(*found) : std::nullopt;
    }
    simdjson::dom::object object;
    if (elementIn(element_).get(object)) return std::nullopt;
    std::optional<JSONView> found;
    // Runs on after a match, so {"a":1,"a":2} gives 2, the same member treeOf keeps.
    for (auto field : object)
        if (field.key == key) found = ofElement(&field.value, sizeof field.value);
    return found;
}

std::vector<std::pair<std::string_view, JSONView>> JSONView::members() const {
    std::vector<std::pair<std::string_view, JSONView>> out;
    if (tree_) {
        if (const JSONValue::Object* object = tree_->asObject())
            for (const auto& [key, value] : *object) out.emplace_back(key, JSONView(value));
        return out;
    }
    simdjson::dom::object object;
    if (elementIn(element_).get(object)) return out;
    for (auto field : object) out.emplace_back(field.key, ofElement(&field.value, sizeof field.value));
    return out;
}

// Counting goes on past the capacity: with five members and room for three it fills three and
// returns 5, so a result above capacity tells the caller that out is incomplete. In a document a
// repeated key counts each time; a tree holds it once.
size_t JSONView::members(std::pair<std::string_view, JSONView>* out, size_t capacity) const {
    size_t count = 0;
    if (tree_) {
        if (const JSONValue::Object* object = tree_->asObject())
            for (const auto& [key, value] : *object) {
                if (count < capacity) out[count] = {key, JSONView(value)};
                ++count;
            }
        return count;
    }
    simdjson::dom::object object;
    if (elementIn(element_).get(object)) return 0;
    for (auto field : object) {
        if (count < capacity) out[count] = {field.key, ofElement(&field.value, sizeof field.value)};
        ++count;
    }
    return count;
}

JSONValue JSONView::value() const {
    if (tree_) return *tree_;
    return treeOf(elementIn(element_));
}

}  // namespace brimlet
