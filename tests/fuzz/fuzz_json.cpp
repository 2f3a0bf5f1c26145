// The JSON parser and our writer: whatever parses writes out and parses back
// to an equal value, compact and pretty, with and without escaped slashes;
// and a look straight into the parsed document (as records decode) sees the
// same value as the tree built from it, as does reading an array piece by
// piece.
#include <algorithm>
#include <vector>

#include <sys/types.h>

#include "FuzzSupport.h"
#include "core/storage/JSONDocument.h"
#include "core/storage/JSONOutput.h"
#include "core/storage/JSONValue.h"
#include "core/storage/JSONView.h"
#include "core/storage/JSONWriter.h"

using namespace brimlet;

namespace {

// The view agrees with the tree, member by member and element by element.
void sameThroughView(const JSONView& view, const JSONValue& tree) {
    fuzz::fuzzCheck(view.kind() == tree.kind(), "a document view has the tree's kind", tree.jsonString());
    if (const auto* number = tree.asNumber())
        fuzz::fuzzCheck(view.number() == *number, "a document view reads the same number", tree.jsonString());
    if (const auto* text = tree.asString())
        fuzz::fuzzCheck(view.string() == std::string_view(*text), "a document view reads the same string", *text);
    if (const auto* flag = tree.asBool()) fuzz::fuzzCheck(view.boolean() == *flag, "a document view reads the flag");
    if (const auto* array = tree.asArray()) {
        auto elements = view.elements();
        fuzz::fuzzCheck(elements.size() == array->size(), "a document view has the tree's elements");
        for (size_t i = 0; i < array->size(); ++i) sameThroughView(elements[i], (*array)[i]);
    }
    if (const auto* object = tree.asObject()) {
        // A repeated key counts once in the tree, which keeps its last value, as member() does.
        for (const auto& [key, value] : *object) {
            auto member = view.member(key);
            fuzz::fuzzCheck(member.has_value(), "every key of the tree is a member of the document", key);
            sameThroughView(*member, value);
        }
        for (const auto& [key, value] : view.members())
            fuzz::fuzzCheck(object->contains(key), "every member of the document is a key of the tree", key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto value = JSONValue::parse(fuzz::bytes(data, size));
    auto document = JSONDocument::parse(fuzz::bytes(data, size));
    fuzz::fuzzCheck(value.has_value() == document.has_value(), "the tree and the document accept the same texts");

    // Read piece by piece, an array gives the same elements, and only an array is taken.
    const JSONValue::Array* array = value ? value->asArray() : nullptr;
    for (size_t perPiece : {1, 3}) {
        std::vector<JSONValue> elements;
        size_t counted = 0;
        bool pieced = JSONDocument::forEachElement(
            fuzz::bytes(data, size), [&](size_t count) { counted = count; },
            [&](JSONView element) {
                elements.push_back(element.value());
                return true;
            },
            perPiece);
        fuzz::fuzzCheck(pieced == (array != nullptr), "pieces are read exactly when the text is one array");
        if (!array) continue;
        fuzz::fuzzCheck(counted == array->size(), "the pieces count the array's elements");
        fuzz::fuzzCheck(elements == *array, "the pieces give the array's elements in order");
    }
    // Read from a file a part at a time (in reads of a few bytes here, cut
    // where the input says), an array gives the same elements, whether or not
    // it is in the layout this program writes; the text as our writer lays
    // it out, too. A text longer than the limit is refused.
    std::string_view input = fuzz::bytes(data, size);
    auto pretty = value ? JSONWriter::write(*value, {.pretty = true}) : std::nullopt;
    for (std::string_view text : {input, pretty ? std::string_view(*pretty) : std::string_view()}) {
        if (text.data() == nullptr) continue;
        for (size_t perPiece : {text.data() == input.data() ? size_t{1} : size_t{3}}) {
            size_t at = 0;
            auto read = [&](char* into, size_t n) -> ssize_t {
                size_t step = 1 + (size > 0 ? data[at % size] % 97 : 0);
                size_t got = std::min({n, step, text.size() - at});
                std::copy_n(text.data() + at, got, into);
                at += got;
                return static_cast<ssize_t>(got);
            };
            std::vector<JSONValue> elements;
            bool taken = JSONDocument::forEachElement(read, text.size(), text.size(), [](size_t) {},
                                                      [&](JSONView element) {
                                                          elements.push_back(element.value());
                                                          return true;
                                                      },
                                                      perPiece);
            auto whole = JSONValue::parse(text);
            const JSONValue::Array* expected = whole ? whole->asArray() : nullptr;
            fuzz::fuzzCheck(taken == (expected != nullptr), "a text read in parts is taken exactly when it is an array");
            if (expected) fuzz::fuzzCheck(elements == *expected, "a text read in parts gives the array's elements");
        }
        if (!text.empty() && text.data() == input.data()) {
            size_t at = 0;
            auto read = [&](char* into, size_t n) -> ssize_t {
                size_t got = std::min(n, text.size() - at);
                std::copy_n(text.data() + at, got, into);
                at += got;
                return static_cast<ssize_t>(got);
            };
            bool over = JSONDocument::forEachElement(read, text.size(), text.size() - 1, nullptr,
                                                     [](JSONView) { return true; });
            fuzz::fuzzCheck(!over, "a text longer than the limit is refused");
        }
    }

    if (!value) return 0;
    // Written to stand inside a string: the text, escaped once more.
    for (bool prettyText : {false, true}) {
        JSONOutput plain({.pretty = prettyText}), inside({.pretty = prettyText}, true);
        plain.tree(*value);
        inside.tree(*value);
        if (!plain.ok()) continue;
        std::string escaped;
        JSONWriter::appendStringContent(escaped, plain.take(), false);
        fuzz::fuzzCheck(inside.take() == escaped, "a text written inside a string is the text escaped");
    }
    sameThroughView(document->root(), *value);
    fuzz::fuzzCheck(document->root().value() == *value, "a document's tree copy equals the parsed tree");
    for (bool pretty : {false, true})
        for (bool escapeSlashes : {false, true}) {
            auto text = JSONWriter::write(*value, {.pretty = pretty, .escapeSlashes = escapeSlashes});
            if (!text) continue;  // a value our writer refuses (not finite) is never written
            auto again = JSONValue::parse(*text);
            fuzz::fuzzCheck(again.has_value(), "what we write parses", *text);
            fuzz::fuzzCheck(*again == *value, "written and parsed back gives an equal value", *text);
        }
    return 0;
}
