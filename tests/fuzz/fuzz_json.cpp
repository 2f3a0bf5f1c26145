// The JSON parser and our writer: whatever parses writes out and parses back
// to an equal value, compact and pretty, with and without escaped slashes.
#include "FuzzSupport.h"
#include "core/storage/JSONValue.h"
#include "core/storage/JSONWriter.h"

using namespace brimlet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto value = JSONValue::parse(fuzz::bytes(data, size));
    if (!value) return 0;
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
