#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/items/ConvertibleFormat.h"

namespace brimlet {

class Archiver;

// The tray's work on files, run off the main thread. Every output name is
// claimed exclusively (O_EXCL, mkdir) before it is written, taking the next
// free number when another process got there first, so nothing is ever
// overwritten by a race.
namespace TrayFileWork {

enum class Claim { file, folder };

// Claims "<dir>/<base>.<ext>", else "<base> 2.<ext>" and so on.
std::optional<std::string> claimUniquePath(const std::string& directory, const std::string& baseName,
                                           const std::string& ext, Claim claim);

// The folder that holds `path` when the user may write there, else the tray folder.
std::string outputFolder(const std::string& path, const std::string& trayFolder);

// Copies each path into the tray folder (folders whole, links as links),
// except those already inside; a path that cannot be copied stays itself.
std::vector<std::string> copyIntoTray(const std::vector<std::string>& paths, const std::string& trayFolder);

// Zips the sources into the output folder of the first: one source is the
// archive's top entry under its own name; several go into a folder
// "Archive" (a second source of the same name under a numbered one).
// The archive's path, or nothing on failure.
std::optional<std::string> compress(Archiver& archiver, const std::vector<std::string>& sources,
                                    const std::string& trayFolder);

// Extracts into a new folder named after the archive, beside it (or in the
// tray folder); a lone top folder with nothing but archiver metadata beside
// it moves up in its place. The result's path, or nothing on failure.
std::optional<std::string> extract(Archiver& archiver, const std::string& archive, const std::string& trayFolder);

// Converts an image beside itself (or in the tray folder) under a free name.
std::optional<std::string> convert(const std::string& source, ConvertibleFormat format, const std::string& trayFolder);

}  // namespace TrayFileWork

}  // namespace brimlet
