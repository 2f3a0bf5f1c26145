/*
 * Counts clipboard changes, names the program behind each, and reads and writes the contents
 * through QClipboard. A second X connection receives XFixes owner events; drain turns foreign ones
 * into sources queued in awaitingQt_, and Qt's own change signal then takes the oldest and
 * confirms it. Own writes bypass the queue: writing_ mutes Qt's signal, and the write counts
 * itself and records the owner window, so that its event can be told apart. Without XFixes, Qt's
 * signal alone drives the count for other programs' changes.
 */
#include "platform/linux/X11Pasteboard.h"
#include "platform/linux/X11ConnectionPool.h"

// Qt before the X11 headers, whose macros clash with Qt names.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

#include "core/items/ItemPath.h"
#include "platform/linux/DesktopEntries.h"
#include "platform/linux/XcbSupport.h"

namespace brimlet {

namespace {

using XcbSupport::internAtom;
using XcbSupport::reply;

// Reads up to 1024 units of 4 bytes, so anything past 4096 bytes is cut off. Missing properties
// and those not made of bytes read as empty; NULs inside the value are kept.
std::string property(xcb_connection_t* c, uint32_t window, uint32_t atom) {
    if (!atom || !window) return {};
    auto r = reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (!r || r->format != 8) return {};
    const char* bytes = static_cast<const char*>(xcb_get_property_value(r.get()));
    return std::string(bytes, static_cast<size_t>(xcb_get_property_value_length(r.get())));
}

uint32_t windowProperty(xcb_connection_t* c, uint32_t window, uint32_t atom) {
    if (!atom || !window) return 0;
    auto r = reply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // A missing property has format 0, and the length is in bytes, so less than 4 means there is
    // no window id to read.
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4) return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
}

std::string trimmedAtNul(std::string s) {
    if (size_t nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
    return s;
}

// The class part of WM_CLASS ("instance\0Class\0").
std::string windowClass(const std::string& wmClass) {
    // "panel\0Panel\0" gives "Panel": the part after the first NUL, cut at the second. A value
    // without any NUL has no class part.
    size_t nul = wmClass.find('\0');
    if (nul == std::string::npos) return {};
    return trimmedAtNul(wmClass.substr(nul + 1));
}

// An application id set on the window wins over its class, which must first be matched to a
// desktop entry. Only a window with neither gives nothing.
std::optional<PasteboardSource> identify(xcb_connection_t* c, uint32_t window) {
    // Atoms belong to the server, not to a connection, so the value looked up first also serves
    // later connections to it.
    static const uint32_t gtkID = internAtom(c, "_GTK_APPLICATION_ID");
    static const uint32_t kdeFile = internAtom(c, "_KDE_NET_WM_DESKTOP_FILE");
    std::string id = trimmedAtNul(property(c, window, gtkID));
    if (id.empty()) id = trimmedAtNul(property(c, window, kdeFile));
    std::string klass = windowClass(property(c, window, XCB_ATOM_WM_CLASS));
    if (id.empty() && klass.empty()) return std::nullopt;
    // A class without a desktop entry stands in as the identifier itself.
    if (id.empty()) id = DesktopEntries::idForWindowClass(klass).value_or(klass);
    PasteboardSource source;
    source.identifier = id;
    source.name = DesktopEntries::name(id);
    if (!source.name) source.name = klass.empty() ? id : klass;
    return source;
}

// Each URL ends in CRLF, the last one too, as text/uri-list asks.
std::string urlList(const std::vector<std::string>& paths, std::string_view prefix = {}) {
    std::string list(prefix);
    for (const auto& path : paths) {
        list += ItemPath::fileURL(path);
        list += "\r\n";
    }
    return list;
}

// The returned data belongs to the clipboard and may be replaced by the next change, so callers
// read it at once and do not keep it.
const QMimeData* current() {
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

}  // namespace

std::optional<PasteboardSource> X11Pasteboard::sourceOfWindow(xcb_connection_t* c, uint32_t window) {
    if (!c || !window) return std::nullopt;
    if (auto own = identify(c, window)) return own;
    // Toolkits own selections from hidden windows; their client leader
    // carries the application's class.
    static const uint32_t leaderAtom = internAtom(c, "WM_CLIENT_LEADER");
    // A leader equal to the window itself would only repeat the lookup that has just failed.
    if (uint32_t leader = windowProperty(c, window, leaderAtom); leader && leader != window)
        if (auto led = identify(c, leader)) return led;
    return std::nullopt;
}

// connection_ is set only once XFixes is known to be there, so elsewhere a null connection_ means
// the fallback on Qt's signal.
X11Pasteboard::X11Pasteboard() {
    xcb_connection_t* c = X11ConnectionPool::open();
    const xcb_query_extension_reply_t* xfixes = c ? xcb_get_extension_data(c, &xcb_xfixes_id) : nullptr;
    if (!c || xcb_connection_has_error(c) || !xfixes || !xfixes->present) {
        if (c) xcb_disconnect(c);
        // Counted from Qt's own change signal; the source stays unknown.
        if (QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr)
            connect(clipboard, &QClipboard::dataChanged, this, [this] {
                ++count_;
                if (onChange && !writing_) onChange();
            });
        return;
    }
    connection_ = c;
    // Extension events are numbered from a base the server assigns, which drain adds to the notify
    // code.
    xfixesEvent_ = xfixes->first_event;
    // XFixes expects a client to announce its version before its other requests; the answer itself
    // is not needed.
    reply(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    clipboardAtom_ = internAtom(c, "CLIPBOARD");
    // Besides new owners this reports an owner's window being destroyed or its client closing, the
    // two ways a selection loses its owner without a request.
    xcb_xfixes_select_selection_input(c, root_, clipboardAtom_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    if (QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr)
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            // The signal also fires for the mouse selection, which has no entry in awaitingQt_ and
            // must not use one up.
            if (mode == QClipboard::Clipboard && !writing_) qtSawChange();
        });
}

// The source and count are stored before the callback runs, so a listener that asks for them gets
// the new values.
void X11Pasteboard::confirm(std::optional<PasteboardSource> source) const {
    source_ = std::move(source);
    ++count_;
    if (onChange) onChange();
}

void X11Pasteboard::qtSawChange() {
    if (awaitingQt_.empty()) {
        // Qt may have read the change before our connection did: after a
        // round trip the server has sent us every event it sent Qt before.
        // A change that still has no event of ours came before this
        // pasteboard listened (Qt reports it late): it is not counted, or
        // every later copy would be confirmed before Qt holds its contents.
        reply(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        drain();
        if (awaitingQt_.empty()) return;
    }
    // Sources and Qt's signals pair up in order, oldest with oldest.
    confirm(std::move(awaitingQt_.front()));
    awaitingQt_.pop_front();
}

X11Pasteboard::~X11Pasteboard() {
    // Dropped before the disconnect, which closes the descriptor it watches.
    notifier_.reset();
    if (connection_) xcb_disconnect(connection_);
}

// Draining does not move the count; it only queues sources, and a foreign change counts once Qt
// reports it.
int64_t X11Pasteboard::changeCount() const {
    if (connection_) drain();
    return count_;
}

std::optional<PasteboardSource> X11Pasteboard::changeSource() const {
    if (connection_) drain();
    return source_;
}

void X11Pasteboard::drain() const {
    while (auto event = reply(xcb_poll_for_event(connection_))) {
        if ((event->response_type & 0x7f) != xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) continue;
        auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event.get());
        if (notify->selection != clipboardAtom_) continue;
        // After a destroy or close nobody owns the clipboard, so the owner is passed on as 0.
        ownerChanged(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? notify->owner : 0);
    }
}

void X11Pasteboard::ownerChanged(uint32_t owner) const {
    if (owner && owner == ownWindow_) return;  // our own write, counted when made
    // Clearing our own contents brings one event without an owner, already counted by clear; the
    // flag swallows just that one.
    if (!owner && expectingOwnClear_) {
        expectingOwnClear_ = false;
        return;
    }
    // Judged now: the window in front when the copy happened.
    std::optional<PasteboardSource> source = sourceOfWindow(connection_, owner);
    // An owner that cannot be identified is credited to the active window. A change without an
    // owner gets no source.
    if (!source && owner) {
        static const uint32_t activeAtom = internAtom(connection_, "_NET_ACTIVE_WINDOW");
        source = sourceOfWindow(connection_, windowProperty(connection_, root_, activeAtom));
    }
    // Queued even without a source, because Qt's signal for this change will take one entry.
    awaitingQt_.push_back(std::move(source));
}

std::vector<std::string> X11Pasteboard::types() const {
    std::vector<std::string> out;
    if (const QMimeData* mime = current())
        for (const QString& format : mime->formats()) out.push_back(format.toStdString());
    return out;
}

// Prefers the standard URI list to the file managers' own. Entries that do not convert to a file
// path are left out, so the result can be empty although a list was there.
std::vector<std::string> X11Pasteboard::filePaths() const {
    std::vector<std::string> paths;
    const QMimeData* mime = current();
    if (!mime) return paths;
    QByteArray list;
    bool fileManagerList = false;
    if (mime->hasFormat(QStringLiteral("text/uri-list"))) {
        list = mime->data(QStringLiteral("text/uri-list"));
    } else if (mime->hasFormat(QStringLiteral("x-special/gnome-copied-files"))) {
        // File managers' own list: the operation ("copy" or "cut"), then one URL a line.
        list = mime->data(QStringLiteral("x-special/gnome-copied-files"));
        fileManagerList = true;
    }
    bool first = true;
    for (const QByteArray& raw : list.split('\n')) {
        // Splitting at the line feed leaves the carriage return of a CRLF ending, which the trim
        // removes.
        QByteArray line = raw.trimmed();
        bool operation = fileManagerList && first;
        first = false;
        // Besides the operation line, lines starting with # are skipped: they are comments in a
        // URI list.
        if (operation || line.isEmpty() || line.startsWith('#')) continue;
        if (auto path = ItemPath::pathFromFileURL(std::string_view(line.constData(), size_t(line.size()))))
            paths.push_back(std::move(*path));
    }
    return paths;
}

std::optional<std::string> X11Pasteboard::string() const {
    const QMimeData* mime = current();
    if (!mime || !mime->hasText()) return std::nullopt;
    return mime->text().toStdString();
}

// PNG bytes are returned without a decoding test; any other image type must first load in QImage.
// The bytes keep their original format, so a caller cannot count on PNG.
std::optional<std::string> X11Pasteboard::imageData() const {
    const QMimeData* mime = current();
    if (!mime) return std::nullopt;
    auto bytes = [](const QByteArray& a) { return std::string(a.constData(), size_t(a.size())); };
    if (mime->hasFormat(QStringLiteral("image/png"))) {
        QByteArray png = mime->data(QStringLiteral("image/png"));
        if (!png.isEmpty()) return bytes(png);
    }
    for (const QString& format : mime->formats()) {
        if (!format.startsWith(QStringLiteral("image/"))) continue;
        QByteArray data = mime->data(format);
        if (!data.isEmpty() && !QImage::fromData(data).isNull()) return bytes(data);
    }
    return std::nullopt;
}

// Runs after Qt has taken the new contents. It asks the server which window owns the clipboard
// now, so ownerChanged can drop the event this write causes.
void X11Pasteboard::wroteOwnContents() {
    ++count_;
    source_.reset();
    if (!connection_) return;
    auto owner = reply(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboardAtom_), nullptr));
    if (owner && owner->owner) ownWindow_ = owner->owner;
    // The round trip may have read events into xcb's queue, where the socket
    // notifier never reports them.
    QTimer::singleShot(0, this, [this] { drain(); });
}

void X11Pasteboard::clear() {
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard) return;
    // Read before the clear gives up ownership. If another program owns the clipboard, there is no
    // ownerless event of ours to wait for.
    expectingOwnClear_ = clipboard->ownsClipboard();
    // Mutes Qt's signals raised during the call, since the change is counted below.
    writing_ = true;
    clipboard->clear(QClipboard::Clipboard);
    writing_ = false;
    ++count_;
    source_.reset();
}

void X11Pasteboard::writeFiles(const std::vector<std::string>& paths) {
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard) return;
    // The clipboard takes ownership in setMimeData, so this is not deleted here.
    auto* mime = new QMimeData;
    std::string list = urlList(paths);
    mime->setData(QStringLiteral("text/uri-list"), QByteArray(list.data(), qsizetype(list.size())));
    // What file managers paste as a copy of the files.
    std::string gnome = "copy\n" + urlList(paths);
    while (!gnome.empty() && (gnome.back() == '\n' || gnome.back() == '\r')) gnome.pop_back();
    // Two paths give "copy", then one URL a line with no line end after the last, so no empty
    // entry follows. Without paths only "copy" is left.
    mime->setData(QStringLiteral("x-special/gnome-copied-files"), QByteArray(gnome.data(), qsizetype(gnome.size())));
    writing_ = true;
    clipboard->setMimeData(mime, QClipboard::Clipboard);
    writing_ = false;
    wroteOwnContents();
}

void X11Pasteboard::writePNG(const std::string& png) {
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard) return;
    auto* mime = new QMimeData;
    // The length is passed along because PNG data contains NUL bytes, at which a plain C string
    // would end.
    mime->setData(QStringLiteral("image/png"), QByteArray(png.data(), qsizetype(png.size())));
    writing_ = true;
    clipboard->setMimeData(mime, QClipboard::Clipboard);
    writing_ = false;
    wroteOwnContents();
}

// The text is read as UTF-8.
void X11Pasteboard::writeString(const std::string& text) {
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard) return;
    writing_ = true;
    clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
    writing_ = false;
    wroteOwnContents();
}

}  // namespace brimlet
