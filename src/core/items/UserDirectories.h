#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimlet {

// The user's named folders as user-dirs.dirs lists them
// ("XDG_PICTURES_DIR=\"$HOME/Pictures\"").
namespace UserDirectories {

struct Entry {
    // Nothing when the entry is the home folder itself: the folder is off.
    std::optional<std::string> folder;
};

// The entry of `key` in the file's text ("$HOME/..." or absolute, the last
// one winning); nothing when the key has no well-formed entry.
std::optional<Entry> entry(std::string_view userDirsText, std::string_view key, std::string_view home);

// The home folder without trailing slashes ("/" stays).
std::string homeFolder(std::string_view home);

}  // namespace UserDirectories

}  // namespace brimlet
