#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/JSONValue.h"
#include "core/storage/JSONWriter.h"
#include "core/storage/LargePages.h"

namespace brimlet {

class JSONOutput;

// Writes one value of any coded type (defined in JSONCoding.h).
template <class T>
void writeJSON(JSONOutput& out, const T& value);

// Writes JSON text straight into one growing buffer, by the rules of the one
// writer (sorted keys, the slash option, shortest numbers, pretty or
// compact), so that a long list is written without building a tree first.
class JSONOutput {
public:
    // `insideString`: the text is written as it stands between the quotes of
    // a JSON string (quotes, backslashes and line breaks escaped once more),
    // so that it goes into another text without a second pass.
    explicit JSONOutput(JSONWriter::Options options, bool insideString = false)
        : options_(options), insideString_(insideString) {}
    // Room for a text of about this size, so that a long one grows without copies.
    void reserve(size_t bytes) {
        out_.reserve(bytes);
        LargePages::advise(out_.data(), out_.capacity());
    }

    void null() { out_.append("null"); }
    void boolean(bool value) { out_.append(value ? "true" : "false"); }
    // A number that is not finite fails the whole text.
    void number(double value);
    void string(std::string_view text);
    // A text that needs no escape by its nature (dates, UUIDs), written without a look.
    void plainString(std::string_view text) {
        if (insideString_)
            out_.append("\\\"").append(text).append("\\\"");
        else
            out_.append("\"").append(text).append("\"");
    }
    void tree(const JSONValue& value);

    // An array: beginArray, then element() before each element's value, then
    // endArray with whether there were none.
    void beginArray();
    void element(bool first);
    void endArray(bool empty);

    // An object whose members may be set in any order: each member is
    // written as it is set, and finish() puts the members in key order when
    // they came in another (set in key order, nothing is copied). A key set
    // twice keeps the later value; optional members holding nothing are left
    // out. Keys are not copied: they must outlive finish() (string literals).
    class Object {
    public:
        explicit Object(JSONOutput& out);
        template <class T>
        Object& set(std::string_view key, const T& value) {
            size_t begin = beginMember(key);
            writeJSON(out_, value);
            endMember(key, begin);
            return *this;
        }
        template <class T>
        Object& set(std::string_view key, const std::optional<T>& value) {
            if (value) set(key, *value);
            return *this;
        }
        void finish();

    private:
        size_t beginMember(std::string_view key);
        void endMember(std::string_view key, size_t begin);

        JSONOutput& out_;
        size_t start_;
        size_t firstMember_;  // this object's first entry in the output's member stack
        bool inOrder_ = true;
    };

    // An object whose members are set in ascending key order, each key a
    // literal of plain ASCII: every member is written as it is set, with no
    // bookkeeping. Optional members holding nothing are left out.
    class OrderedObject {
    public:
        explicit OrderedObject(JSONOutput& out) : out_(out) {
            out_.out_.push_back('{');
            ++out_.depth_;
        }
        template <class T>
        OrderedObject& set(std::string_view key, const T& value) {
            beginMember(key);
            writeJSON(out_, value);
            return *this;
        }
        template <class T>
        OrderedObject& set(std::string_view key, const std::optional<T>& value) {
            if (value) set(key, *value);
            return *this;
        }
        void finish();

    private:
        void beginMember(std::string_view key);

        JSONOutput& out_;
        bool empty_ = true;
    };

    bool ok() const { return ok_; }
    // The text so far, and its removal (for a writer that sends it on in
    // parts): only between the elements of arrays, with no Object open.
    size_t size() const { return out_.size(); }
    std::string_view text() const { return out_; }
    void clear() { out_.clear(); }
    // The text; meaningful only when ok().
    std::string take() { return std::move(out_); }

private:
    struct Member {
        std::string_view key;
        size_t begin, end;  // the member's text ("key" : value), from its object's start
    };
    void newline(int depth);

    std::string out_;
    std::string scratch_;
    // The members of the objects being written, innermost last: one store for
    // every object, so a list of records allocates none per record.
    std::vector<Member> members_;
    JSONWriter::Options options_;
    bool insideString_;
    int depth_ = 0;
    bool ok_ = true;
};

}  // namespace brimlet
