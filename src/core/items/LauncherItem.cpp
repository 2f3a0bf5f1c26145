/*
 * Converts launcher items to and from JSON, and loads, saves and edits the stored list through the
 * data store's file layer.
 */
#include "core/items/LauncherItem.h"

#include "core/items/ItemID.h"
#include "core/storage/BrimletDataStore.h"

namespace brimlet {

JSONValue JSONCoding<LauncherItem>::encode(const LauncherItem& item) {
    return JSONObjectWriter()
        .set("id", item.id)
        .set("kind", item.kind)
        .set("name", item.name)
        .set("target", item.target)
        .build();
}

std::expected<LauncherItem, std::string> JSONCoding<LauncherItem>::decode(JSONView v) {
    JSONObjectReader r(v);
    LauncherItem item;
    item.id = ItemID::required(r, "id");
    item.kind = r.required<LauncherKind>("kind");
    item.name = r.required<std::string>("name");
    item.target = r.required<std::string>("target");
    return r.finish(std::move(item));
}

// A missing, empty or undecodable file is a list never saved (the launcher
// then shows its defaults); "[]" is a list saved empty.
std::optional<std::vector<LauncherItem>> BrimletDataStore::loadLauncher() const {
    return files_.load<std::vector<LauncherItem>>(BrimletFile::launcher);
}

std::expected<void, BrimletDataStore::Error> BrimletDataStore::saveLauncher(
    const std::vector<LauncherItem>& items) const {
    return files_.save(items, BrimletFile::launcher);
}

std::expected<bool, BrimletDataStore::Error> BrimletDataStore::changeLauncher(
    const Edit<std::optional<std::vector<LauncherItem>>>& edit) const {
    // Taken before the list is read and held until it has been written, so that another holder of
    // this lock cannot change the file in between and have its change overwritten.
    auto held = files_.lock(BrimletFile::launcher);
    if (!held) return std::unexpected(held.error());
    auto items = loadLauncher();
    if (!edit(items)) return false;
    // An edit that returns true but leaves the optional empty writes an empty list, which counts
    // as saved empty from then on. The lock already held is handed to the save.
    auto saved = files_.save(items.value_or(std::vector<LauncherItem>{}), BrimletFile::launcher, *held);
    if (!saved) return std::unexpected(saved.error());
    return true;
}

}  // namespace brimlet
