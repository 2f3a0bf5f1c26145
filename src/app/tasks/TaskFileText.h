#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/tasks/TaskItem.h"

namespace brimlet {

// The text of tasks.json kept per task, so that a change of one task among
// thousands encodes that task alone: the file is joined from the kept texts
// in the layout the file store writes (pretty, sorted keys, escaped slashes),
// byte for byte. The texts follow one list; main thread only.
class TaskFileText {
public:
    // The list the texts follow becomes `tasks`, which replaces `previous`
    // (the list they followed): a task equal to one there keeps its text.
    void follow(const std::vector<TaskItem>& previous, const std::vector<TaskItem>& tasks);
    // The whole file for `tasks`, the list last followed, encoding only the
    // tasks that have no text yet; nothing when a task cannot be encoded.
    std::optional<std::string> text(const std::vector<TaskItem>& tasks);

private:
    std::vector<std::string> texts_;  // one per task of the list; "" until encoded
};

}  // namespace brimlet
