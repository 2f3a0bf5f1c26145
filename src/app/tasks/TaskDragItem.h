#pragma once

#include <cstddef>
#include <string>
#include <vector>

class QMimeData;

namespace brimlet {

class TaskStore;
struct TaskItem;

// The drag payload of a task card: {"id": "<UUID>"} under a type of our own,
// and nothing else, so no other drop target of the panel (the tray takes
// files, links and text) reads it.
namespace TaskDragItem {

inline constexpr const char* mimeType = "application/x-brimletbrimlet-task";
// A dropped payload is outside input: anything larger is not read.
inline constexpr size_t maxPayloadBytes = 4096;

QMimeData* makeMimeData(const TaskItem& task);
// The ids a drop names (one object, or an array of them), each a canonical
// UUID of a task in the store, in order, without repeats; empty for
// anything else.
std::vector<std::string> ids(const QMimeData& mime, const TaskStore& store);

}  // namespace TaskDragItem

}  // namespace brimlet
