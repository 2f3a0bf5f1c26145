/*
 * Decides whether a snapshot run may use the configured data folder, and marks that folder once it
 * is accepted. check() reads the output folder from the arguments and the data folder from the
 * environment, then lets inspect() classify the latter. claimDataFolder() makes no such judgement,
 * so check() has to succeed first.
 */
#include "core/shell/SnapshotCommand.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "core/storage/BrimletPaths.h"

namespace brimlet::SnapshotCommand {

namespace fs = std::filesystem;

namespace {

// Works on the text of the path and follows no links. If the absolute form cannot be found, the
// path is only tidied and may stay relative.
fs::path absolutePath(const fs::path& path) {
    std::error_code error;
    fs::path result = fs::absolute(path, error);
    return error ? path.lexically_normal() : result.lexically_normal();
}

// Symbolic links and "..": two spellings of one folder compare equal.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    // weakly_canonical accepts a path whose last parts do not exist, so a folder can be compared
    // before it is created.
    fs::path result = fs::weakly_canonical(path, error);
    return error ? absolutePath(path) : result;
}

enum class DataFolder { usable, usersOwn, foreign };

DataFolder inspect(const fs::path& data) {
    // Comes first, so that neither a missing folder nor a marker inside it can make the user's own
    // folder usable.
    if (resolved(data) == resolved(BrimletPaths::defaultDataDirectory())) return DataFolder::usersOwn;
    std::error_code error;
    fs::file_status status = fs::status(data, error);
    // Must precede the error test, because status() can set the error code for a missing path too.
    if (status.type() == fs::file_type::not_found) return DataFolder::usable;
    if (error || !fs::is_directory(status)) return DataFolder::foreign;
    if (fs::exists(data / markerName, error)) return DataFolder::usable;
    fs::directory_iterator entries(data, error);
    // A folder that cannot be listed cannot be shown to be empty, so it is refused.
    if (error) return DataFolder::foreign;
    // A folder that already holds anything is someone's: sample data never
    // goes over it.
    return entries == fs::directory_iterator() ? DataFolder::usable : DataFolder::foreign;
}

}  // namespace

std::variant<Folders, int> check(std::span<const std::string> arguments,
                                 const std::function<void(std::string_view)>& err) {
    // Whatever follows the option is taken as the output folder, even if it begins with "--".
    auto option = std::find(arguments.begin(), arguments.end(), "--snapshot");
    if (option == arguments.end() || std::next(option) == arguments.end()) {
        err(usage);
        return 2;
    }
    const char* configured = std::getenv("BRIMLETBRIMLET_DATA_DIR");
    // Set but empty counts as unset. This value serves only the test; the path itself comes from
    // BrimletPaths::dataDirectory() below.
    if (!configured || !*configured) {
        err(missingDataFolder);
        return 2;
    }
    Folders folders{absolutePath(*std::next(option)), absolutePath(BrimletPaths::dataDirectory())};
    switch (inspect(folders.data)) {
        case DataFolder::usable:
            return folders;
        case DataFolder::usersOwn:
            err("BRIMLETBRIMLET_DATA_DIR names the application's own data folder (" + folders.data.string() +
                "): snapshot mode never writes sample data over the user's data. Set it to an empty folder.\n");
            return 2;
        case DataFolder::foreign:
            err("BRIMLETBRIMLET_DATA_DIR (" + folders.data.string() +
                ") holds files that snapshot mode did not write: it writes sample data only into an empty folder "
                "or one it wrote before. Set it to an empty folder.\n");
            return 2;
    }
    return 2;
}

void claimDataFolder(const fs::path& data) {
    std::error_code error;
    fs::create_directories(data, error);
    // An existing marker is left as it is. Sample data should follow this call: a folder with
    // files and no marker is judged foreign on the next run.
    if (fs::exists(data / markerName, error)) return;
    std::ofstream marker(data / markerName);
    marker << "This folder holds the sample data of BrimletBrimlet's snapshot mode.\n";
}

}  // namespace brimlet::SnapshotCommand
