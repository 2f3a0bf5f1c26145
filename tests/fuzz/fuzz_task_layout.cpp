// The check that lets a new task be appended to tasks.json as it stands:
// whatever text it accepts must end where it says, parse, decode and encode
// back to exactly the same bytes, or an append would keep bytes a whole save
// would not write.
#include <string>

#include "FuzzSupport.h"
#include "core/storage/JSONDocument.h"
#include "core/storage/JSONOutput.h"
#include "core/tasks/TaskFileLayout.h"
#include "core/tasks/TaskItem.h"

using namespace brimlet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzz::bytes(data, size);
    auto end = TaskFileLayout::endOfWrittenList(text);
    if (!end) return 0;
    fuzz::fuzzCheck(*end + 2 == text.size() && text.substr(*end) == "\n]", "the last record ends before \"\\n]\"");
    auto document = JSONDocument::parse(text);
    fuzz::fuzzCheck(document.has_value(), "an accepted list parses", text);
    auto decoded = fromJSON<std::vector<TaskItem>>(document->root());
    fuzz::fuzzCheck(decoded.has_value() && !decoded->empty(), "an accepted list decodes to tasks", text);
    JSONOutput out({.pretty = true, .escapeSlashes = true});
    writeJSON(out, *decoded);
    fuzz::fuzzCheck(out.take() == text, "an accepted list encodes back to the same bytes", text);
    return 0;
}
