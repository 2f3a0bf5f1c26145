/*
 * Writes a task's id into drag data as JSON and reads ids back from a drop. Reading narrows step
 * by step, from format and size through JSON to ids the store knows, and whatever fails a step is
 * left out.
 */
#include "app/tasks/TaskDragItem.h"

#include <QMimeData>
#include <algorithm>

#include "app/tasks/TaskStore.h"
#include "core/storage/JSONValue.h"

namespace brimlet::TaskDragItem {

QMimeData* makeMimeData(const TaskItem& task) {
    auto* mime = new QMimeData;
    std::string payload = JSONValue::object({{"id", JSONValue(task.id)}}).jsonString();
    mime->setData(QString::fromLatin1(mimeType), QByteArray::fromStdString(payload));
    return mime;
}

std::vector<std::string> ids(const QMimeData& mime, const TaskStore& store) {
    QString type = QString::fromLatin1(mimeType);
    if (!mime.hasFormat(type)) return {};
    QByteArray data = mime.data(type);
    if (data.isEmpty() || static_cast<size_t>(data.size()) > maxPayloadBytes) return {};
    auto value = JSONValue::parse(std::string_view(data.constData(), static_cast<size_t>(data.size())));
    if (!value) return {};
    // Points into value, which outlives the loop; JSON that is neither object nor array leaves
    // this empty.
    std::vector<const JSONValue*> items;
    if (value->asObject()) {
        items.push_back(&*value);
    } else if (const auto* array = value->asArray()) {
        for (const auto& item : *array) items.push_back(&item);
    }
    std::vector<std::string> found;
    for (const JSONValue* item : items) {
        const JSONValue* id = (*item)["id"];
        if (!id || !id->asString()) continue;
        auto canonical = TaskItem::canonicalID(*id->asString());
        if (!canonical || !store.task(*canonical)) continue;
        // Compared in canonical form, so two spellings of one id count once and the first keeps
        // its place.
        if (std::find(found.begin(), found.end(), *canonical) == found.end()) found.push_back(*canonical);
    }
    return found;
}

}  // namespace brimlet::TaskDragItem
