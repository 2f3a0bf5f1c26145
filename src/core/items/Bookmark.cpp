/*
 * Gives a bookmark its JSON form and passes whole lists of bookmarks between callers and the
 * bookmarks file.
 */
#include "core/items/Bookmark.h"

#include "core/items/BookmarkLogic.h"
#include "core/items/ItemID.h"
#include "core/storage/BrimletDataStore.h"

namespace brimlet {

std::string Bookmark::host() const {
    return BookmarkLogic::host(url);
}

JSONValue JSONCoding<Bookmark>::encode(const Bookmark& b) {
    return JSONObjectWriter()
        .set("id", b.id)
        .set("url", b.url)
        .set("title", b.title)
        .set("sourceApp", b.sourceApp)
        .set("savedAt", b.savedAt)
        .build();
}

// No field is checked between reads; finish() alone settles whether the result is a bookmark or an
// error. Only sourceApp may be absent. The url's scheme is not tested here, so a decoded bookmark
// can still be refused by linkToOpen().
std::expected<Bookmark, std::string> JSONCoding<Bookmark>::decode(JSONView v) {
    JSONObjectReader r(v);
    Bookmark b;
    b.id = ItemID::required(r, "id");
    b.url = r.required<std::string>("url");
    b.title = r.required<std::string>("title");
    b.sourceApp = r.optional<std::string>("sourceApp");
    b.savedAt = r.required<Date>("savedAt");
    return r.finish(std::move(b));
}

std::vector<Bookmark> BrimletDataStore::loadBookmarks() const {
    // A load that gives no value becomes an empty list, so callers cannot tell the two apart.
    return files_.load<std::vector<Bookmark>>(BrimletFile::bookmarks).value_or(std::vector<Bookmark>{});
}

std::expected<void, BrimletDataStore::Error> BrimletDataStore::saveBookmarks(
    const std::vector<Bookmark>& bookmarks) const {
    return files_.save(bookmarks, BrimletFile::bookmarks);
}

std::expected<bool, BrimletDataStore::Error> BrimletDataStore::changeBookmarks(
    const Edit<std::vector<Bookmark>>& edit) const {
    return files_.change<std::vector<Bookmark>>(BrimletFile::bookmarks, edit);
}

}  // namespace brimlet
