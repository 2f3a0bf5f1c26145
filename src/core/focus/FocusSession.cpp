/*
 * Converts a finished session to and from JSON under the same keys in both directions. Decoding
 * passes each member through one reader, whose finish call returns either the session or the
 * error.
 */
#include "core/focus/FocusSession.h"

#include "core/storage/BrimletCommand.h"

namespace brimlet {

JSONValue JSONCoding<FocusSession>::encode(const FocusSession& s) {
    return JSONObjectWriter()
        .set("id", s.id)
        .set("startedAt", s.startedAt)
        .set("endedAt", s.endedAt)
        .set("duration", s.duration)
        .set("mode", s.mode)
        .set("label", s.label)
        .set("completed", s.completed)
        .build();
}

std::expected<FocusSession, std::string> JSONCoding<FocusSession>::decode(JSONView v) {
    JSONObjectReader r(v);
    FocusSession s;
    std::string id = r.required<std::string>("id");
    s.startedAt = r.required<Date>("startedAt");
    s.endedAt = r.required<Date>("endedAt");
    s.duration = r.required<double>("duration");
    s.mode = r.required<FocusMode>("mode");
    s.label = r.optional<std::string>("label");
    s.completed = r.required<bool>("completed");
    // The id is checked only once the reads have succeeded. The canonical text is stored rather
    // than the input, because appendFocusSession compares ids as plain strings.
    if (r.ok()) {
        auto uuid = canonicalUUIDString(id);
        if (!uuid)
            r.fail("Invalid UUID string: " + id);
        else
            s.id = std::move(*uuid);
    }
    return r.finish(std::move(s));
}

}  // namespace brimlet
