#include "app/tasks/TaskFileText.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/storage/JSONOutput.h"

namespace brimlet {

namespace {

constexpr std::string_view indent = "  ";  // one level of the pretty layout

// One task as an element of the file's array: encoded on its own, one level
// deeper. Strings carry their line breaks escaped, so every line break in
// the text is the layout's own.
std::optional<std::string> elementText(const TaskItem& task) {
    JSONOutput out({.pretty = true, .escapeSlashes = true});
    writeJSON(out, task);
    if (!out.ok()) return std::nullopt;
    std::string flat = out.take();
    std::string text;
    text.reserve(flat.size() + flat.size() / 8);
    for (char c : flat) {
        text.push_back(c);
        if (c == '\n') text.append(indent);
    }
    return text;
}

}  // namespace

void TaskFileText::follow(const std::vector<TaskItem>& previous, const std::vector<TaskItem>& tasks) {
    std::vector<std::string> texts(tasks.size());
    if (texts_.size() == previous.size()) {
        // Tasks mostly stay where they were or move by the few inserted or
        // removed before them: look at the same offset first, and find a
        // task by its id only when that fails.
        std::unordered_map<std::string_view, size_t> byID;
        std::ptrdiff_t shift = 0;
        for (size_t i = 0; i < tasks.size(); ++i) {
            auto j = static_cast<std::ptrdiff_t>(i) + shift;
            bool there = j >= 0 && static_cast<size_t>(j) < previous.size() && previous[size_t(j)].id == tasks[i].id;
            if (!there) {
                if (byID.empty())
                    for (size_t k = 0; k < previous.size(); ++k) byID.emplace(previous[k].id, k);
                auto found = byID.find(tasks[i].id);
                if (found == byID.end()) continue;
                j = static_cast<std::ptrdiff_t>(found->second);
                shift = j - static_cast<std::ptrdiff_t>(i);
            }
            if (previous[size_t(j)] == tasks[i]) texts[i] = std::exchange(texts_[size_t(j)], std::string());
        }
    }
    texts_ = std::move(texts);
}

std::optional<std::string> TaskFileText::text(const std::vector<TaskItem>& tasks) {
    if (texts_.size() != tasks.size()) texts_.assign(tasks.size(), std::string());
    size_t size = 2;
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (texts_[i].empty()) {
            auto encoded = elementText(tasks[i]);
            if (!encoded) return std::nullopt;
            texts_[i] = std::move(*encoded);
        }
        size += texts_[i].size() + 4;
    }
    // The array as the file store writes it: "[]" when empty, else one
    // element per line, indented, and the closing bracket on a line of its own.
    std::string file;
    file.reserve(size);
    file.push_back('[');
    for (size_t i = 0; i < texts_.size(); ++i) {
        if (i > 0) file.push_back(',');
        file.push_back('\n');
        file.append(indent);
        file.append(texts_[i]);
    }
    if (!texts_.empty()) file.push_back('\n');
    file.push_back(']');
    return file;
}

}  // namespace brimlet
