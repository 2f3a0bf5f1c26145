#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brimlet {

// The application a copy came from, as the desktop names it.
struct PasteboardSource {
    std::optional<std::string> name;        // what the user sees ("Text Editor")
    std::optional<std::string> identifier;  // the desktop-file id, else the window class
    friend bool operator==(const PasteboardSource&, const PasteboardSource&) = default;
};

// The system clipboard (never the primary selection). Reads give what is
// there now; the change count grows with every change by anybody, our own
// writes included, and reading it costs nothing.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual int64_t changeCount() const = 0;
    // The application that made the latest change, judged when the change was
    // seen (not when it is read), so a later switch of windows cannot
    // disguise it; nothing when it could not be told.
    virtual std::optional<PasteboardSource> changeSource() const = 0;

    // The MIME types on offer.
    virtual std::vector<std::string> types() const = 0;
    // The local files of the URL list, exact bytes, in order.
    virtual std::vector<std::string> filePaths() const = 0;
    // The plain text, when there is one.
    virtual std::optional<std::string> string() const = 0;
    // The PNG bytes as offered, else the bytes of the first decodable image.
    virtual std::optional<std::string> imageData() const = 0;

    // Each write replaces the contents; the change count has moved when it returns.
    virtual void clear() = 0;
    virtual void writeFiles(const std::vector<std::string>& paths) = 0;
    virtual void writePNG(const std::string& png) = 0;
    virtual void writeString(const std::string& text) = 0;

    // Called on the main thread when another application has changed the
    // contents (never for our own writes), once the change is counted, so a
    // listener needs no poll. A listener may read the clipboard only on a
    // later turn of the event loop.
    std::function<void()> onChange;
};

}  // namespace brimlet
