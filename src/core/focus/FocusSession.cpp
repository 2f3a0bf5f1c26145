#include "core/focus/FocusSession.h"

#include <cctype>

namespace brimlet {

std::optional<std::string> canonicalUUIDString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        bool hyphenSlot = i == 8 || i == 13 || i == 18 || i == 23;
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (hyphenSlot) {
            if (c != '-') return std::nullopt;
            continue;
        }
        if (!std::isxdigit(c)) return std::nullopt;
        out[i] = static_cast<char>(std::toupper(c));
    }
    return out;
}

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

std::expected<FocusSession, std::string> JSONCoding<FocusSession>::decode(const JSONValue& v) {
    JSONObjectReader r(v);
    FocusSession s;
    std::string id = r.required<std::string>("id");
    s.startedAt = r.required<Date>("startedAt");
    s.endedAt = r.required<Date>("endedAt");
    s.duration = r.required<double>("duration");
    s.mode = r.required<FocusMode>("mode");
    s.label = r.optional<std::string>("label");
    s.completed = r.required<bool>("completed");
    if (r.ok()) {
        auto uuid = canonicalUUIDString(id);
        if (!uuid) r.fail("Invalid UUID string: " + id);
        else s.id = std::move(*uuid);
    }
    return r.finish(std::move(s));
}

}  // namespace brimlet
