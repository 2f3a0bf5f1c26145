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

// Members are written one level deeper than the object, where they stand.
JSONOutput::Object::Object(JSONOutput& out) : out_(out), start_(out.out_.size()), firstMember_(out.members_.size()) {
    out_.out_.push_back('{');
    ++out_.depth_;
}

size_t JSONOutput::Object::beginMember(std::string_view key) {
    std::string& text = out_.out_;
    if (out_.members_.size() > firstMember_) text.push_back(',');
    JSONWriter::appendNewline(text, out_.options_, out_.depth_);
    size_t begin = text.size();
    JSONWriter::appendString(text, key, out_.options_.escapeSlashes);
    text.append(out_.options_.pretty ? " : " : ":");
    return begin;
}

void JSONOutput::Object::endMember(std::string_view key, size_t begin) {
    auto& members = out_.members_;
    if (members.size() > firstMember_ && !(members.back().key < key)) inOrder_ = false;
    members.push_back({key, begin - start_, out_.out_.size() - start_});
}

void JSONOutput::Object::finish() {
    --out_.depth_;
    std::string& text = out_.out_;
    auto& all = out_.members_;
    auto first = all.begin() + static_cast<std::ptrdiff_t>(firstMember_);
    size_t count = all.size() - firstMember_;
    if (!inOrder_) {
        std::string& written = out_.scratch_;
        written.assign(text, start_, std::string::npos);
        text.resize(start_);
        // Insertion sort: stable, no allocation, and records have a dozen members.
        for (auto i = first + 1; i < all.end(); ++i)
            for (auto j = i; j > first && j->key < (j - 1)->key; --j) std::swap(*j, *(j - 1));
        text.push_back('{');
        bool firstWritten = true;
        for (auto m = first; m < all.end(); ++m) {
            if (m + 1 < all.end() && (m + 1)->key == m->key) continue;  // a later value wins
            if (!firstWritten) text.push_back(',');
            firstWritten = false;
            JSONWriter::appendNewline(text, out_.options_, out_.depth_ + 1);
            text.append(written, m->begin, m->end - m->begin);
        }
    }
    if (count > 0) JSONWriter::appendNewline(text, out_.options_, out_.depth_);
    text.push_back('}');
    all.erase(first, all.end());
}

}  // namespace brimlet
