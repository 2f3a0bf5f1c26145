#pragma once

#include <string>
#include <vector>

#include "core/items/ScreenshotLogic.h"

namespace brimlet {

// Reads a folder's screenshots: the regular files whose names are
// screenshot names, with their creation dates (the birth time where the
// file system keeps one, else the modification time). Blocking; run it off
// the main thread.
namespace ScreenshotFolderScan {

std::vector<ScreenshotLogic::Entry> scan(const std::string& folder);

// The creation date of one file, or nothing when it cannot be read.
std::optional<Date> creationDate(const std::string& path);

}  // namespace ScreenshotFolderScan

}  // namespace brimlet
