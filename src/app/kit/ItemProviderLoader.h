#pragma once

#include <string>
#include <vector>

class QMimeData;

namespace brimlet {

// What a drop carries: local files (exact path bytes), other links, and
// texts. Every drop target of the panel (the tray, the launcher's grid)
// reads its drops through here.
namespace ItemProviderLoader {

struct Loaded {
    std::vector<std::string> files;
    std::vector<std::string> links;
    std::vector<std::string> texts;
};

// The URL list when there is one, else the plain text.
Loaded load(const QMimeData& mime);
// Whether a drag carries anything load() would find.
bool carriesItems(const QMimeData* mime);

}  // namespace ItemProviderLoader

}  // namespace brimlet
