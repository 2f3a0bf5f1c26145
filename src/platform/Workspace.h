#pragma once

#include <string>
#include <vector>

namespace brimlet {

// The desktop's handlers: opening files and links in their default
// applications and showing files in the file manager.
class Workspace {
public:
    virtual ~Workspace() = default;

    // A local path opens as a file; anything else as a URL. Whether a handler took it.
    virtual bool openPath(const std::string& path) = 0;
    virtual bool openURL(const std::string& url) = 0;
    // Shows the files selected in the file manager, else opens their folder.
    virtual void reveal(const std::vector<std::string>& paths) = 0;
};

}  // namespace brimlet
