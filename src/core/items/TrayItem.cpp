/*
 * Derives a tray item's shown name and extension, converts items to and from JSON, and gives the
 * data store its loading, saving and editing of the tray list. The JSON form carries a path twice,
 * as text and as a file URL, and decoding prefers the URL.
 */
#include "core/items/TrayItem.h"

#include "core/items/ItemID.h"
#include "core/items/ItemPath.h"
#include "core/storage/BrimletDataStore.h"
#include "core/text/Text.h"

namespace brimlet {

namespace {
constexpr size_t kDisplayNameLength = 60;
}

std::string TrayItem::displayName() const {
    if (kind == TrayItemKind::file) return path ? ItemPath::lastComponent(*path) : std::string();
    std::string trimmed = Text::trimmed(text.value_or(""));
    // A grapheme takes at least one byte, so 60 bytes or fewer cannot exceed 60 graphemes and the
    // count is skipped. Forty two-byte letters are 80 bytes but 40 graphemes, and are returned
    // whole.
    if (trimmed.size() <= kDisplayNameLength || Text::graphemeCount(trimmed) <= kDisplayNameLength) return trimmed;
    return Text::graphemePrefix(trimmed, kDisplayNameLength) + "\u2026";
}

std::string TrayItem::fileExtension() const {
    if (!path) return {};
    return Text::lowercased(ItemPath::extension(*path));
}

bool TrayItem::isArchive() const {
    return kind == TrayItemKind::file && fileExtension() == "zip";
}

JSONValue JSONCoding<TrayItem>::encode(const TrayItem& item) {
    // pathURL is built from path at each encoding, so the two are written in step.
    return JSONObjectWriter()
        .set("id", item.id)
        .set("kind", item.kind)
        .set("path", item.path)
        .set("pathURL", item.path ? std::optional<std::string>(ItemPath::fileURL(*item.path)) : std::nullopt)
        .set("text", item.text)
        .set("addedAt", item.addedAt)
        .build();
}

std::expected<TrayItem, std::string> JSONCoding<TrayItem>::decode(JSONView v) {
    JSONObjectReader r(v);
    TrayItem item;
    item.id = ItemID::required(r, "id");
    item.kind = r.required<TrayItemKind>("kind");
    // Serves as the fallback: it stays when pathURL is absent or yields no path, and is replaced
    // otherwise.
    item.path = r.optional<std::string>("path");
    // The exact bytes of a file name that is not UTF-8 live only in the URL.
    if (auto url = r.optional<std::string>("pathURL"))
        if (auto exact = ItemPath::pathFromFileURL(*url)) item.path = std::move(exact);
    item.text = r.optional<std::string>("text");
    item.addedAt = r.required<Date>("addedAt");
    return r.finish(std::move(item));
}

std::vector<TrayItem> BrimletDataStore::loadTray() const {
    // A load that yields no value becomes an empty list, so callers cannot tell it from an empty
    // tray.
    return files_.load<std::vector<TrayItem>>(BrimletFile::tray).value_or(std::vector<TrayItem>{});
}

std::expected<void, BrimletDataStore::Error> BrimletDataStore::saveTray(const std::vector<TrayItem>& items) const {
    return files_.save(items, BrimletFile::tray);
}

std::expected<bool, BrimletDataStore::Error> BrimletDataStore::changeTray(
    const Edit<std::vector<TrayItem>>& edit) const {
    return files_.change<std::vector<TrayItem>>(BrimletFile::tray, edit);
}

}  // namespace brimlet
