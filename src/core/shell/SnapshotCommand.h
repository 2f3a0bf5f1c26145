#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace brimlet {

// The checks of the snapshot mode that need no display: its arguments, and a
// data folder that can never be the user's own. They run in the command-line
// executable before the application module is loaded, and again in the
// application, which may be started on its own.
namespace SnapshotCommand {

inline constexpr std::string_view usage = "Usage: BrimletBrimlet --snapshot <output folder>\n";
inline constexpr std::string_view missingDataFolder =
    "Set BRIMLETBRIMLET_DATA_DIR to an empty folder first: snapshot mode writes sample data there.\n";
// Written into a data folder on the first run, so later runs know the
// folder's files as their own.
inline constexpr std::string_view markerName = ".brimletbrimlet-snapshots";

struct Folders {
    std::filesystem::path output;  // absolute
    std::filesystem::path data;    // absolute
};

// The folders of a run, or the exit status (2) after the reason was written
// to `err`. Creates and writes nothing.
std::variant<Folders, int> check(std::span<const std::string> arguments,
                                 const std::function<void(std::string_view)>& err);

// Creates the data folder when missing and marks it as the snapshot mode's.
void claimDataFolder(const std::filesystem::path& data);

}  // namespace SnapshotCommand

}  // namespace brimlet
