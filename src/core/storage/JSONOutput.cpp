#include "core/storage/JSONOutput.h"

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

void JSONOutput::tree(const JSONValue& value) {
    if (!JSONWriter::append(out_, value, options_, depth_)) ok_ = false;
}

void JSONOutput::beginArray() {
    out_.push_back('[');
    ++depth_;
}

void JSONOutput::element(bool first) {
    if (!first) out_.push_back(',');
    JSONWriter::appendNewline(out_, options_, depth_);
}

void JSONOutput::endArray(bool empty) {
    --depth_;
    if (!empty) JSONWriter::appendNewline(out_, options_, depth_);
    out_.push_back(']');
}

// Member values are written one level deeper than the object, where they
// will stand; finish() only reorders their texts.
JSONOutput::Object::Object(JSONOutput& out) : out_(out), start_(out.out_.size()) {
    ++out_.depth_;
    members_.reserve(16);
}

void JSONOutput::Object::finish() {
    --out_.depth_;
    std::string& text = out_.out_;
    std::string& values = out_.scratch_;
    values.assign(text, start_, std::string::npos);
    text.resize(start_);
    // Insertion sort: stable, no allocation, and records have a dozen members.
    for (size_t i = 1; i < members_.size(); ++i)
        for (size_t j = i; j > 0 && members_[j].key < members_[j - 1].key; --j) std::swap(members_[j], members_[j - 1]);
    bool first = true;
    text.push_back('{');
    for (size_t i = 0; i < members_.size(); ++i) {
        const Member& m = members_[i];
        if (i + 1 < members_.size() && members_[i + 1].key == m.key) continue;  // a later value wins
        if (!first) text.push_back(',');
        first = false;
        JSONWriter::appendNewline(text, out_.options_, out_.depth_ + 1);
        JSONWriter::appendString(text, m.key, out_.options_.escapeSlashes);
        text.append(out_.options_.pretty ? " : " : ":");
        text.append(values, m.begin, m.end - m.begin);
    }
    if (!first) JSONWriter::appendNewline(text, out_.options_, out_.depth_);
    text.push_back('}');
}

}  // namespace brimlet
