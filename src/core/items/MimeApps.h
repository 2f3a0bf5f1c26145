#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlet {

// Which application opens a type ("x-scheme-handler/obsidian"), as the
// desktop's association files say.
namespace MimeApps {

// The desktop-file id of the type's default application: the first
// "[Default Applications]" entry naming it in the mimeapps.list texts (in
// their order of precedence) that is installed, else the first installed
// entry of the mimeinfo.cache texts. `isInstalled` tells whether an id has
// a desktop entry.
std::optional<std::string> defaultApplication(std::string_view mimeType, const std::vector<std::string>& mimeappsLists,
                                              const std::vector<std::string>& mimeinfoCaches,
                                              const std::function<bool(const std::string& id)>& isInstalled);

}  // namespace MimeApps

}  // namespace brimlet
