#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/storage/Date.h"

namespace brimlet::FileIO {

// The whole file, or nothing when it cannot be opened or read. Only regular
// files are read; `maxBytes` bounds what is read into memory.
std::optional<std::string> readFile(const std::filesystem::path& path, size_t maxBytes = 64 * 1024 * 1024);

// Writes to a temporary file in the same folder, fsyncs it and renames it over
// the target, so a reader sees the old or the new content, never a part. An
// existing target keeps its permissions; a new one gets `mode` (less umask
// unless `exactMode`).
std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                                     mode_t mode = 0666, bool exactMode = false);

// Creates the folder and its missing parents; an existing folder is fine.
std::expected<void, std::string> createDirectories(const std::filesystem::path& path);

std::optional<Date> modificationDate(const std::filesystem::path& path);

bool isValidUTF8(std::string_view bytes);

// Moves a file that could not be read aside as "<name>.unreadable-<UTC time>"
// so that the next save does not destroy it. Returns the new path.
std::expected<std::filesystem::path, std::string> keepAside(const std::filesystem::path& path, Date now = Date::now());

}  // namespace brimlet::FileIO
