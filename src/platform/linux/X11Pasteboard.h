#pragma once

#include <QObject>
#include <deque>
#include <memory>

#include "platform/Pasteboard.h"

class QSocketNotifier;
struct xcb_connection_t;

namespace brimlet {

// The CLIPBOARD selection through QClipboard. Changes are counted from
// XFixes selection-owner events on a connection of its own, and the new
// owner's application is judged as each event arrives: the owner window's
// desktop-file id or class, else its client leader's, else the active
// window's. Without an X connection Qt's change signal counts instead.
class X11Pasteboard final : public QObject, public Pasteboard {
    Q_OBJECT
public:
    X11Pasteboard();
    ~X11Pasteboard() override;

    // Takes in the owner events already waiting first, so the count and the
    // source never lag behind the contents a read would see.
    int64_t changeCount() const override;
    std::optional<PasteboardSource> changeSource() const override;
    std::vector<std::string> types() const override;
    std::vector<std::string> filePaths() const override;
    std::optional<std::string> string() const override;
    std::optional<std::string> imageData() const override;

    void clear() override;
    void writeFiles(const std::vector<std::string>& paths) override;
    void writePNG(const std::string& png) override;
    void writeString(const std::string& text) override;

    // The application of a window, as changeSource() would judge it.
    static std::optional<PasteboardSource> sourceOfWindow(xcb_connection_t* connection, uint32_t window);

private:
    void drain() const;
    void ownerChanged(uint32_t owner) const;
    void wroteOwnContents();

    // A change counts once both have seen it: our XFixes event (which names
    // the owner) and Qt's own (after which its cached formats are fresh),
    // one of each per change, in the same order.
    void confirm(std::optional<PasteboardSource> source) const;
    void qtSawChange();

    mutable int64_t count_ = 0;
    mutable std::optional<PasteboardSource> source_;
    mutable std::deque<std::optional<PasteboardSource>> awaitingQt_;
    bool writing_ = false;
    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    uint32_t clipboardAtom_ = 0;
    uint8_t xfixesEvent_ = 0;
    // Qt's selection-owner window, learnt at our first write: its events are
    // our own writes, already counted.
    uint32_t ownWindow_ = 0;
    mutable bool expectingOwnClear_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace brimlet
