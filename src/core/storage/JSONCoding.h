#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/storage/BrimletDateCoding.h"
#include "core/storage/Date.h"
#include "core/storage/JSONOutput.h"
#include "core/storage/JSONValue.h"
#include "core/storage/JSONView.h"
#include "core/storage/JSONWriter.h"
#include "core/storage/StringEnum.h"

namespace brimlet {

// Typed JSON coding of the system's records. A record R provides
//   template <> struct JSONCoding<R> {
//       static JSONValue encode(const R&);
//       static std::expected<R, std::string> decode(JSONView);
//   };
// usually written with JSONObjectWriter and JSONObjectReader below, or with
// JSONRecordCoding, which also writes the record's text directly. Decoding
// from a JSONView reads a parsed file's text directly, with no tree between;
// a record whose decode still takes a `const JSONValue&` is handed a tree copy.
// Dates go through BrimletDateCoding; enumerations declared with
// BRIMLET_STRING_ENUM code as their raw strings.
template <class T>
struct JSONCoding;

template <class T>
JSONValue toJSON(const T& value) {
    return JSONCoding<T>::encode(value);
}

// Straight into the output when the coding can write text itself, else
// through its tree.
template <class T>
void writeJSON(JSONOutput& out, const T& value) {
    if constexpr (requires { JSONCoding<T>::write(out, value); })
        JSONCoding<T>::write(out, value);
    else
        out.tree(JSONCoding<T>::encode(value));
}

template <class T>
std::expected<T, std::string> fromJSON(const JSONValue& value) {
    return JSONCoding<T>::decode(value);
}

template <class T>
std::expected<T, std::string> fromJSON(JSONView view) {
    if constexpr (requires { JSONCoding<T>::decode(view); })
        return JSONCoding<T>::decode(view);
    else
        return JSONCoding<T>::decode(view.value());
}

// Any record as a JSON tree: dates become their ISO 8601 texts. Null when the
// record cannot be written as JSON (a non-finite number anywhere in it).
template <class T>
JSONValue jsonValueFrom(const T& value) {
    JSONValue tree = toJSON(value);
    if (!JSONWriter::write(tree, {}).has_value()) return JSONValue();
    return tree;
}

namespace detail {
inline std::unexpected<std::string> typeMismatch(std::string_view expected) {
    return std::unexpected("Expected " + std::string(expected));
}
}  // namespace detail

template <>
struct JSONCoding<JSONValue> {
    static JSONValue encode(const JSONValue& v) { return v; }
    static void write(JSONOutput& out, const JSONValue& v) { out.tree(v); }
    static std::expected<JSONValue, std::string> decode(JSONView v) { return v.value(); }
};

template <>
struct JSONCoding<bool> {
    static JSONValue encode(bool v) { return v; }
    static void write(JSONOutput& out, bool v) { out.boolean(v); }
    static std::expected<bool, std::string> decode(JSONView v) {
        if (auto b = v.boolean()) return *b;
        return detail::typeMismatch("a boolean");
    }
};

template <>
struct JSONCoding<double> {
    static JSONValue encode(double v) { return v; }
    static void write(JSONOutput& out, double v) { out.number(v); }
    static std::expected<double, std::string> decode(JSONView v) {
        if (auto d = v.number()) return *d;
        return detail::typeMismatch("a number");
    }
};

// Integers: a JSON number that is whole and fits the type; never an unchecked
// conversion of a fraction, a huge value or a non-finite one.
template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct JSONCoding<I> {
    static JSONValue encode(I v) { return static_cast<double>(v); }
    static void write(JSONOutput& out, I v) { out.number(static_cast<double>(v)); }
    static std::expected<I, std::string> decode(JSONView v) {
        auto d = v.number();
        if (!d) return detail::typeMismatch("an integer");
        if (auto i = checkedInteger(*d)) return *i;
        return std::unexpected("Number does not fit an integer");
    }
    static std::optional<I> checkedInteger(double d) {
        if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
        // Compare in double against bounds that are exactly representable.
        constexpr double low = static_cast<double>(std::numeric_limits<I>::min());
        constexpr double high =
            std::is_signed_v<I> ? -low : 2.0 * (static_cast<double>(std::numeric_limits<I>::max() / 2) + 1);
        if (d < low || d >= high) return std::nullopt;
        return static_cast<I>(d);
    }
};

template <>
struct JSONCoding<std::string> {
    static JSONValue encode(const std::string& v) { return v; }
    static void write(JSONOutput& out, const std::string& v) { out.string(v); }
    static std::expected<std::string, std::string> decode(JSONView v) {
        if (auto s = v.string()) return std::string(*s);
        return detail::typeMismatch("a string");
    }
};

// A text read in place, for a decoder that checks it before copying; valid
// while the document or tree it was read from lives. Written as text; never
// put in a tree.
template <>
struct JSONCoding<std::string_view> {
    static void write(JSONOutput& out, std::string_view v) { out.string(v); }
    static std::expected<std::string_view, std::string> decode(JSONView v) {
        if (auto s = v.string()) return *s;
        return detail::typeMismatch("a string");
    }
};

template <>
struct JSONCoding<BrimletDateCoding::Text> {
    static void write(JSONOutput& out, const BrimletDateCoding::Text& v) { out.plainString(v.view()); }
};

template <>
struct JSONCoding<Date> {
    static JSONValue encode(Date v) { return BrimletDateCoding::string(v); }
    static void write(JSONOutput& out, Date v) { out.plainString(BrimletDateCoding::text(v).view()); }
    static std::expected<Date, std::string> decode(JSONView v) {
        // Written dates are texts; numbers are seconds since 1970.
        if (auto s = v.string()) {
            if (auto date = BrimletDateCoding::date(*s)) return *date;
            return std::unexpected("Invalid date: " + std::string(*s));
        }
        if (auto d = v.number()) {
            if (auto date = Date::fromSecondsSince1970Checked(*d)) return *date;
            return std::unexpected("Invalid date: " + *JSONValue(*d).stringValue());
        }
        return detail::typeMismatch("a date");
    }
};

template <StringEnum E>
struct JSONCoding<E> {
    static JSONValue encode(E v) { return std::string(rawValue(v)); }
    static void write(JSONOutput& out, E v) { out.string(rawValue(v)); }
    static std::expected<E, std::string> decode(JSONView v) {
        auto s = v.string();
        if (!s) return detail::typeMismatch("a string");
        if (auto e = enumFromRaw<E>(*s)) return *e;
        return std::unexpected("Cannot initialize from invalid value " + std::string(*s));
    }
};

template <class T>
struct JSONCoding<std::optional<T>> {
    static JSONValue encode(const std::optional<T>& v) { return v ? toJSON(*v) : JSONValue(); }
    static void write(JSONOutput& out, const std::optional<T>& v) {
        if (v)
            writeJSON(out, *v);
        else
            out.null();
    }
    static std::expected<std::optional<T>, std::string> decode(JSONView v) {
        if (v.isNull()) return std::optional<T>();
        auto inner = fromJSON<T>(v);
        if (!inner) return std::unexpected(inner.error());
        return std::optional<T>(std::move(*inner));
    }
};

// An array decodes only when every element does.
template <class T>
struct JSONCoding<std::vector<T>> {
    static JSONValue encode(const std::vector<T>& v) {
        JSONValue::Array out;
        out.reserve(v.size());
        for (const auto& element : v) out.push_back(toJSON(element));
        return JSONValue(std::move(out));
    }
    static void write(JSONOutput& out, const std::vector<T>& v) {
        out.beginArray();
        for (size_t i = 0; i < v.size(); ++i) {
            out.element(i == 0);
            writeJSON(out, v[i]);
        }
        out.endArray(v.empty());
    }
    static std::expected<std::vector<T>, std::string> decode(JSONView v) {
        if (!v.isArray()) return detail::typeMismatch("an array");
        std::vector<JSONView> elements = v.elements();
        std::vector<T> out;
        out.reserve(elements.size());
        for (JSONView element : elements) {
            auto decoded = fromJSON<T>(element);
            if (!decoded) return std::unexpected(decoded.error());
            out.push_back(std::move(*decoded));
        }
        return out;
    }
};

// Builds a record's JSON object. Optional members that hold nothing are left
// out, never written as null.
class JSONObjectWriter {
public:
    template <class T>
    JSONObjectWriter& set(std::string key, const T& value) {
        members_.insert_or_assign(std::move(key), toJSON(value));
        return *this;
    }
    template <class T>
    JSONObjectWriter& set(std::string key, const std::optional<T>& value) {
        if (value) members_.insert_or_assign(std::move(key), toJSON(*value));
        return *this;
    }
    JSONValue build() { return JSONValue(std::move(members_)); }

private:
    JSONValue::Object members_;
};

// The coding of a record that lists its members once, for both its tree and
// its direct text:
//   template <> struct JSONCoding<R> : JSONRecordCoding<R> {
//       template <class Members> static void members(Members& m, const R& r) {
//           m.set("key", r.field);  // ...
//       }
//       static std::expected<R, std::string> decode(JSONView);
//   };
template <class R>
struct JSONRecordCoding {
    static JSONValue encode(const R& record) {
        JSONObjectWriter writer;
        JSONCoding<R>::members(writer, record);
        return writer.build();
    }
    static void write(JSONOutput& out, const R& record) {
        // A record whose members are set in key order is written as set.
        if constexpr (requires { JSONCoding<R>::membersInKeyOrder; }) {
            JSONOutput::OrderedObject object(out);
            JSONCoding<R>::members(object, record);
            object.finish();
        } else {
            JSONOutput::Object object(out);
            JSONCoding<R>::members(object, record);
            object.finish();
        }
    }
};

// Reads a record's members, keeping the first error. Required members must be
// present and not null; optional ones may be absent or null; a member of the
// wrong type is an error either way. Unknown members are ignored.
class JSONObjectReader {
public:
    explicit JSONObjectReader(JSONView value) : view_(value), isObject_(value.isObject()) {
        if (!isObject_) {
            error_ = "Expected an object";
            return;
        }
        // One walk over a document's members; lookups then search this table
        // rather than walking the object again for every key.
        if (view_.inDocument()) {
            size_t count = view_.members(members_.data(), members_.size());
            if (count <= members_.size()) memberCount_ = count;
        }
    }

    template <class T>
    T required(std::string_view key) {
        if (!isObject_) return T{};
        auto member = find(key);
        if (!member || member->isNull()) {
            fail("No value for key \"" + std::string(key) + "\"");
            return T{};
        }
        auto decoded = fromJSON<T>(*member);
        if (!decoded) {
            fail(decoded.error() + " for key \"" + std::string(key) + "\"");
            return T{};
        }
        return std::move(*decoded);
    }

    template <class T>
    std::optional<T> optional(std::string_view key) {
        if (!isObject_) return std::nullopt;
        auto member = find(key);
        if (!member || member->isNull()) return std::nullopt;
        auto decoded = fromJSON<T>(*member);
        if (!decoded) {
            fail(decoded.error() + " for key \"" + std::string(key) + "\"");
            return std::nullopt;
        }
        return std::move(*decoded);
    }

    template <class T>
    T optional(std::string_view key, T fallback) {
        auto value = optional<T>(key);
        return value ? std::move(*value) : std::move(fallback);
    }

    bool has(std::string_view key) const { return isObject_ && find(key).has_value(); }
    JSONView view() const { return view_; }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    void fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
    }

    // The value when every read succeeded, else the first error.
    template <class T>
    std::expected<T, std::string> finish(T value) {
        if (!ok()) return std::unexpected(error_);
        return value;
    }

private:
    // The member under the key; the last one when a key repeats.
    std::optional<JSONView> find(std::string_view key) const {
        if (memberCount_ == notTabled) return view_.member(key);
        for (size_t i = memberCount_; i > 0; --i)
            if (members_[i - 1].first == key) return members_[i - 1].second;
        return std::nullopt;
    }

    static constexpr size_t notTabled = static_cast<size_t>(-1);
    JSONView view_;
    bool isObject_;
    size_t memberCount_ = notTabled;
    std::array<std::pair<std::string_view, JSONView>, 16> members_;
    std::string error_;
};

}  // namespace brimlet
