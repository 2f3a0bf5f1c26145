/*
 * Recognises screenshot files by name, orders dated entries, picks the one to announce and
 * resolves the folders to look in. The functions keep no state between calls; knowledge of the
 * disk comes in as arguments such as the isDirectory test. folder and alsoListed both start from
 * chosenFolder and fall back on picturesFolder, so for the same arguments and the same isDirectory
 * answers they take matching branches: either the chosen folder alone, or Pictures together with
 * its Screenshots subfolder.
 */
#include "core/items/ScreenshotLogic.h"

#include <algorithm>
#include <array>

#include "core/items/ItemPath.h"
#include "core/items/UserDirectories.h"

namespace brimlet::ScreenshotLogic {

namespace {

// Changes A to Z alone. Bytes of non-ASCII characters pass through as they are, so the accented
// letters of a prefix match just in the spelling of the table below.
std::string asciiLowercased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "dddd-dd-dd_dd-dd" with an optional "-dd": Flameshot's default name.
bool isFlameshotStamp(std::string_view base) {
    constexpr std::string_view shape = "dddd-dd-dd_dd-dd";
    if (base.size() != shape.size() && base.size() != shape.size() + 3) return false;
    for (size_t i = 0; i < base.size(); ++i) {
        // Past the 16 characters of the shape, index 16 must be "-" and 17 and 18 digits, so
        // "2024-05-01_10-11-12" (19 characters) passes. The length test above leaves no other
        // index possible.
        char want = i < shape.size() ? shape[i] : (i == shape.size() ? '-' : 'd');
        if (want == 'd' ? !isDigit(base[i]) : base[i] != want) return false;
    }
    return true;
}

// The words screenshot tools begin their names with, in the languages the
// desktops translate them into (lower case; the rest of the name follows a
// space, "_", "-" or a digit).
constexpr std::array<std::string_view, 14> namePrefixes = {"screenshot",
                                                           "screen shot",
                                                           "deepin screenshot",
                                                           "bildschirmfoto",
                                                           "capture d\u2019\u00e9cran",
                                                           "capture d'\u00e9cran",
                                                           "captura de pantalla",
                                                           "captura de ecr\u00e3",
                                                           "schermata",
                                                           "zrzut ekranu",
                                                           "schermafbeelding",
                                                           "snimek obrazovky",
                                                           "\u30b9\u30af\u30ea\u30fc\u30f3\u30b7\u30e7\u30c3\u30c8",
                                                           "\u622a\u56fe"};

constexpr std::array<std::string_view, 5> imageExtensions = {"png", "jpg", "jpeg", "webp", "bmp"};

}  // namespace

bool isScreenshotName(std::string_view fileName) {
    if (fileName.empty() || fileName.front() == '.') return false;
    const std::string extension = asciiLowercased(ItemPath::extension(fileName));
    if (std::find(imageExtensions.begin(), imageExtensions.end(), extension) == imageExtensions.end()) return false;
    const std::string base = ItemPath::baseName(fileName);
    const std::string lower = asciiLowercased(base);
    for (std::string_view prefix : namePrefixes) {
        // A prefix that fails here or below rules out just itself: the loop goes on, and the
        // scrot, ksnip and Flameshot tests still follow.
        if (!lower.starts_with(prefix)) continue;
        if (lower.size() == prefix.size()) return true;
        char next = lower[prefix.size()];
        // A letter after the prefix, as in "screenshotter", is refused. A byte from 0x80 up
        // belongs to a non-ASCII character and is let through, since scripts without word spaces
        // may run straight on. The cast matters where char is signed: such a byte would be
        // negative there and fail the comparison.
        if (next == ' ' || next == '_' || next == '-' || isDigit(next) || static_cast<unsigned char>(next) >= 0x80)
            return true;
    }
    if (lower.ends_with("_scrot") || lower.starts_with("ksnip_")) return true;
    return isFlameshotStamp(base);
}

std::vector<Entry> newestEntries(std::vector<Entry> entries, size_t count) {
    auto newer = [](const Entry& a, const Entry& b) {
        // Sorting must not depend on input order, and partial_sort is not stable, so entries with
        // equal dates need the path to decide between them.
        if (a.created != b.created) return a.created > b.created;
        return a.path > b.path;
    };
    // Capped so that the middle iterator stays inside the vector: 3 entries with a count of 40
    // keep 3. The elements after the first `kept` are left in no particular order, which is why
    // they are cut off next.
    size_t kept = std::min(count, entries.size());
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end(), newer);
    entries.resize(kept);
    return entries;
}

std::vector<std::string> newest(std::vector<Entry> entries, size_t count) {
    std::vector<std::string> paths;
    for (Entry& entry : newestEntries(std::move(entries), count)) paths.push_back(std::move(entry.path));
    return paths;
}

std::optional<std::string> reported(const std::vector<std::string>& shots, const std::set<std::string>& known,
                                    bool gathered) {
    // The empty test must precede front(). Just the first shot is compared: {"b", "a"} with "a"
    // known reports "b", while {"a", "b"} with "a" known reports nothing, even though "b" is new.
    if (!gathered || shots.empty() || known.contains(shots.front())) return std::nullopt;
    return shots.front();
}

std::string expandingTilde(std::string_view path, std::string_view home) {
    if (path == "~") return UserDirectories::homeFolder(home);
    // substr(2) drops "~/", leaving a relative rest to append to the home folder. Forms such as
    // "~other/x" match neither test and come back unchanged, so chosenFolder then refuses them as
    // not absolute.
    if (path.starts_with("~/")) return ItemPath::appending(UserDirectories::homeFolder(home), path.substr(2));
    return std::string(path);
}

namespace {

std::optional<std::string> chosenFolder(std::optional<std::string_view> setting, std::string_view home,
                                        const PathTest& isDirectory) {
    if (!setting || setting->empty()) return std::nullopt;
    std::string chosen = expandingTilde(*setting, home);
    while (chosen.size() > 1 && chosen.back() == '/') chosen.pop_back();
    // Relative settings are refused before isDirectory is asked, so the result does not hang on
    // the working directory. Trailing slashes are gone by now, except for "/" itself.
    if (chosen.starts_with('/') && isDirectory(chosen)) return chosen;
    return std::nullopt;
}

std::string picturesFolder(std::optional<std::string_view> userDirsText, std::string_view home) {
    // The default stands unless the text lists a folder for the key. An entry that names the home
    // folder itself comes back without a folder and so keeps the default too.
    std::string pictures = ItemPath::appending(UserDirectories::homeFolder(home), "Pictures");
    if (userDirsText)
        if (auto listed = UserDirectories::entry(*userDirsText, "XDG_PICTURES_DIR", home); listed && listed->folder)
            pictures = *listed->folder;
    return pictures;
}

}  // namespace

std::string folder(std::optional<std::string_view> setting, std::optional<std::string_view> userDirsText,
                   std::string_view home, const PathTest& isDirectory) {
    // A setting that fails the directory test is treated like no setting. The Screenshots path
    // below is returned without being tested.
    if (auto chosen = chosenFolder(setting, home, isDirectory)) return *chosen;
    return ItemPath::appending(picturesFolder(userDirsText, home), "Screenshots");
}

std::optional<std::string> alsoListed(std::optional<std::string_view> setting,
                                      std::optional<std::string_view> userDirsText, std::string_view home,
                                      const PathTest& isDirectory) {
    if (chosenFolder(setting, home, isDirectory)) return std::nullopt;
    return picturesFolder(userDirsText, home);
}

}  // namespace brimlet::ScreenshotLogic
