/*
 * Builds JSON text by appending to a single buffer, with a depth counter that sets the indent of
 * each line. In inside-string mode quotes and line breaks come out escaped once more, so the
 * result can stand between the quotes of another JSON string. Open objects share one member stack
 * and one scratch string, so a nested object must be finished before its parent takes another
 * member. A value that cannot be written clears the ok flag while output goes on, so callers check
 * it at the end.
 */
#include "core/storage/JSONOutput.h"

#include <cstring>
#include <utility>

namespace brimlet {

void JSONOutput::number(double value) {
    auto text = JSONWriter::numberText(value);
    if (!text) {
        ok_ = false;
        out_.append("null");
        return;
    }
    out_.append(*text);
}

void JSONOutput::string(std::string_view text) {
    if (!insideString_) {
        JSONWriter::appendString(out_, text, options_.escapeSlashes);
        return;
    }
    // Text that needs no escape gets only its two quotes escaped. Otherwise it is encoded twice
    // through the scratch string: a"b becomes "a\"b" and then \"a\\\"b\".
    if (JSONWriter::standsAsItIs(text, options_.escapeSlashes)) {
        out_.append("\\\"").append(text).append("\\\"");
        return;
    }
    scratch_.clear();
    JSONWriter::appendString(scratch_, text, options_.escapeSlashes);
    JSONWriter::appendStringContent(out_, scratch_, false);
}

void JSONOutput::tree(const JSONValue& value) {
    if (!insideString_) {
        if (!JSONWriter::append(out_, value, options_, depth_)) ok_ = false;
        return;
    }
    scratch_.clear();
    if (!JSONWriter::append(scratch_, value, options_, depth_)) ok_ = false;
    JSONWriter::appendStringContent(out_, scratch_, false);
}

void JSONOutput::newline(int depth) {
    if (!insideString_) {
        JSONWriter::appendNewline(out_, options_, depth);
        return;
    }
    if (!options_.pretty) return;
    // The escaped line break and the indent in one append; deeper levels add spaces.
    static constexpr std::string_view kIndent = "\\n                                ";
    size_t spaces = static_cast<size_t>(depth) * 2;
    if (spaces + 2 <= kIndent.size()) {
        out_.append(kIndent.data(), spaces + 2);
        return;
    }
    out_.append(kIndent.data(), 2);
    out_.append(spaces, ' ');
}

void JSONOutput::beginArray() {
    out_.push_back('[');
    ++depth_;
}

void JSONOutput::element(bool first) {
    if (!first) out_.push_back(',');
    newline(depth_);
}

void JSONOutput::endArray(bool empty) {
    --depth_;
    // An empty array gets no line break and stays "[]".
    if (!empty) newline(depth_);
    out_.push_back(']');
}

// Members are written one level deeper than the object, where they stand.
JSONOutput::Object::Object(JSONOutput& out) : out_(out), start_(out.out_.size()), firstMember_(out.members_.size()) {
    out_.out_.push_back('{');
    ++out_.depth_;
}

size_t JSONOutput::Object::beginMember(std::string_view key) {
    std::string& text = out_.out_;
    if (out_.members_.size() > firstMember_) text.push_back(',');
    out_.newline(out_.depth_);
    // Taken after the comma and line break, so the recorded range holds only key and value and can
    // be moved to another place.
    size_t begin = text.size();
    out_.string(key);
    text.append(out_.options_.pretty ? " : " : ":");
    return begin;
}

void JSONOutput::Object::endMember(std::string_view key, size_t begin) {
    auto& members = out_.members_;
    // An equal key also counts as out of order, which sends duplicates through the rebuild in
    // finish().
    if (members.size() > firstMember_ && !(members.back().key < key)) inOrder_ = false;
    members.push_back({key, begin - start_, out_.out_.size() - start_});
}

void JSONOutput::OrderedObject::beginMember(std::string_view key) {
    bool first = empty_;
    empty_ = false;
    const bool pretty = out_.options_.pretty, inside = out_.insideString_;
    const size_t spaces = pretty ? static_cast<size_t>(out_.depth_) * 2 : 0;
    // The comma, line break, indent, quoted key and colon in one append.
    char text[160];
    // Besides key and indent, at most 10 bytes are added (comma, escaped break, two escaped
    // quotes, spaced colon), so 138 at most fit in the buffer.
    if (key.size() + spaces <= 128) {
        char* o = text;
        if (!first) *o++ = ',';
        if (pretty) {
            if (inside) *o++ = '\\';
            *o++ = inside ? 'n' : '\n';
            std::memset(o, ' ', spaces);
            o += spaces;
        }
        if (inside) *o++ = '\\';
        *o++ = '"';
        // The key is copied without escaping, so it must hold no character that JSON escapes.
        std::memcpy(o, key.data(), key.size());
        o += key.size();
        if (inside) *o++ = '\\';
        *o++ = '"';
        if (pretty) *o++ = ' ';
        *o++ = ':';
        if (pretty) *o++ = ' ';
        out_.out_.append(text, static_cast<size_t>(o - text));
        return;
    }
    if (!first) out_.out_.push_back(',');
    out_.newline(out_.depth_);
    out_.plainString(key);
    out_.out_.append(pretty ? " : " : ":");
}

void JSONOutput::OrderedObject::finish() {
    --out_.depth_;
    if (!empty_) out_.newline(out_.depth_);
    out_.out_.push_back('}');
}

void JSONOutput::Object::finish() {
    --out_.depth_;
    std::string& text = out_.out_;
    auto& all = out_.members_;
    auto first = all.begin() + static_cast<std::ptrdiff_t>(firstMember_);
    size_t count = all.size() - firstMember_;
    if (!inOrder_) {
        std::string& written = out_.scratch_;
        // Member offsets count from the object's start, so they index this copy directly. In
        // compact form, b=1 then a=2 gives ranges 1-6 and 7-12, rebuilt as {"a":2,"b":1}.
        written.assign(text, start_, std::string::npos);
        text.resize(start_);
        // Insertion sort: stable, no allocation, and records have a dozen members.
        for (auto i = first + 1; i < all.end(); ++i)
            for (auto j = i; j > first && j->key < (j - 1)->key; --j) std::swap(*j, *(j - 1));
        text.push_back('{');
        bool firstWritten = true;
        for (auto m = first; m < all.end(); ++m) {
            // The stable sort leaves equal keys in the order they were set, so only the last of a
            // run is written.
            if (m + 1 < all.end() && (m + 1)->key == m->key) continue;  // a later value wins
            if (!firstWritten) text.push_back(',');
            firstWritten = false;
            out_.newline(out_.depth_ + 1);
            text.append(written, m->begin, m->end - m->begin);
        }
    }
    if (count > 0) out_.newline(out_.depth_);
    text.push_back('}');
    // Drops this object's entries, so the parent's own last member is on top again for its comma
    // and order checks.
    all.erase(first, all.end());
}

}  // namespace brimlet
