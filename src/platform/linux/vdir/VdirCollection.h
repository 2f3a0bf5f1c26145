#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brimlet {

// One calendar or reminders list: a folder of `.ics` files under the store's
// root, directly (one folder per list) or one level below (one folder per
// account, then one per list).
struct VdirCollection {
    std::string id;                    // the folder's path relative to the root, "/"-separated
    std::filesystem::path folder;      // the folder itself
    std::string displayName;           // the `displayname` file, else the folder's name
    std::optional<std::string> color;  // the `color` file ("#RRGGBB"), when there is one

    friend bool operator==(const VdirCollection&, const VdirCollection&) = default;
};

}  // namespace brimlet
