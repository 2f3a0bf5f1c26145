#pragma once

#include <string>

namespace brimlet {

// Why a task could not be found by id, id prefix or title. The query is kept
// exactly as the caller passed it.
struct TaskLookupError {
    enum class Kind { notFound, ambiguous };

    Kind kind = Kind::notFound;
    std::string query;
    int matches = 0;  // for ambiguous: how many tasks matched (2 or more)

    static TaskLookupError notFound(std::string query) { return {Kind::notFound, std::move(query), 0}; }
    static TaskLookupError ambiguous(std::string query, int matches) {
        return {Kind::ambiguous, std::move(query), matches};
    }

    // "No task matches “q”." or "“q” matches 3 tasks; use a longer id."
    std::string description() const {
        if (kind == Kind::notFound) return "No task matches \u201C" + query + "\u201D.";
        return "\u201C" + query + "\u201D matches " + std::to_string(matches) + " tasks; use a longer id.";
    }

    friend bool operator==(const TaskLookupError&, const TaskLookupError&) = default;
};

}  // namespace brimlet
