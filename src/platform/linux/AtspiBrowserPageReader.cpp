/*
 * Finds the web page shown by the browser in front, and follows whether the desktop's
 * accessibility switch is on. The status half is asynchronous: the first question about
 * availability starts it, replies and signals on the session bus feed two flags, and setState
 * keeps the resulting state and tells the listener of changes. The reading half blocks:
 * frontmostApplication takes the process and title of the active window from X11, then read
 * connects to the accessibility bus, matches that process to an application there, picks its frame
 * and returns the first showing document that has an address. Walk holds the deadline shared by
 * the calls made through it.
 */
#include "platform/linux/AtspiBrowserPageReader.h"

#include <xcb/xcb.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <deque>

#include "platform/linux/X11Pasteboard.h"
#include "platform/linux/XcbSupport.h"

namespace brimlet {

namespace {

using XcbSupport::internAtom;
using XcbSupport::reply;

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString documentInterface = QStringLiteral("org.a11y.atspi.Document");
const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// AT-SPI's role numbers and state bits (atspi-constants.h).
constexpr uint roleFrame = 23;
constexpr uint roleDocumentWeb = 95;
// The states are bit positions, not masks: hasState splits each into a word and a shift.
constexpr uint stateActive = 1;
constexpr uint stateFocused = 12;
constexpr uint stateShowing = 25;

// A walk of a browser's tree is bounded: a page's own content is never
// entered, and a tree bigger than this is not a browser's chrome.
constexpr int maxNodes = 4000;
// The frame is at depth 0. A node at depth 30 still has its role checked, but its children are not
// queued.
constexpr int maxDepth = 30;
// The whole read, as a browser that hangs must not hold the queue.
constexpr auto readBudget = std::chrono::seconds(5);

// Where an accessible object lives: the connection that owns it and its path there. Both are
// needed, as a path is unique only within its connection.
struct Ref {
    QString service;
    QString path;
};

// Blocking queries for one read, under a deadline fixed at construction. A failed, late or empty
// answer becomes a neutral value (no children, role 0, false, empty text), so one object that
// doesn't answer is passed over instead of ending the walk.
class Walk {
public:
    explicit Walk(QDBusConnection bus) : bus_(std::move(bus)), deadline_(std::chrono::steady_clock::now() + readBudget) {}

    bool expired() const { return std::chrono::steady_clock::now() >= deadline_; }

    // Waits for what is left of the budget, but at most 2 seconds: with 4.5 s left the limit is
    // 2000 ms, with 0.3 s left it is 300 ms. Once nothing is left, nothing is sent. An answer
    // without arguments counts as failed, so callers may take argument 0 without checking.
    std::optional<QDBusMessage> call(const Ref& ref, const QString& interface, const QString& method,
                                     const QVariantList& arguments = {}) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        QDBusMessage message = QDBusMessage::createMethodCall(ref.service, ref.path, interface, method);
        message.setArguments(arguments);
        QDBusMessage answer = bus_.call(message, QDBus::Block, static_cast<int>(std::min<long>(left.count(), 2000)));
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return std::nullopt;
        return answer;
    }

    // Each child comes with its own service, which can differ from its parent's: the registry's
    // children are the applications, each on its own connection.
    std::vector<Ref> children(const Ref& ref) {
        std::vector<Ref> out;
        auto answer = call(ref, accessibleInterface, QStringLiteral("GetChildren"));
        if (!answer) return out;
        const QDBusArgument list = answer->arguments().at(0).value<QDBusArgument>();
        // An answer of another shape can't be unpacked as an array and counts as having no
        // children.
        if (list.currentType() != QDBusArgument::ArrayType) return out;
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            out.push_back({service, path.path()});
        }
        list.endArray();
        return out;
    }

    // The 0 of a failed call equals neither of the roles looked for here.
    uint role(const Ref& ref) {
        auto answer = call(ref, accessibleInterface, QStringLiteral("GetRole"));
        return answer ? answer->arguments().at(0).toUInt() : 0;
    }

    // The states arrive as 32-bit words, lowest first: stateShowing, 25, is bit 25 of word 0, and
    // a state of 40 would be bit 8 of word 1. A word the answer lacks reads as not set.
    bool hasState(const Ref& ref, uint state) {
        auto answer = call(ref, accessibleInterface, QStringLiteral("GetState"));
        if (!answer) return false;
        QList<uint> words = qdbus_cast<QList<uint>>(answer->arguments().at(0));
        int word = static_cast<int>(state / 32);
        return word < words.size() && (words[word] >> (state % 32)) & 1u;
    }

    // Name is a property, not a method, so it is fetched through the properties interface, and its
    // value has to be taken out of a variant first.
    QString name(const Ref& ref) {
        auto answer = call(ref, propertiesInterface, QStringLiteral("Get"), {accessibleInterface, QStringLiteral("Name")});
        return answer ? answer->arguments().at(0).value<QDBusVariant>().variant().toString() : QString();
    }

    // In the full list DocURL wins over URI. Empty when neither is there, which read takes as a
    // document that isn't a page.
    QString documentAddress(const Ref& ref) {
        auto answer = call(ref, documentInterface, QStringLiteral("GetAttributeValue"), {QStringLiteral("DocURL")});
        QString address = answer ? answer->arguments().at(0).toString() : QString();
        if (!address.isEmpty()) return address;
        // Some toolkits answer only the whole list of attributes.
        auto all = call(ref, documentInterface, QStringLiteral("GetAttributes"));
        if (!all) return {};
        const QDBusArgument map = all->arguments().at(0).value<QDBusArgument>();
        QMap<QString, QString> attributes;
        map >> attributes;
        return attributes.value(QStringLiteral("DocURL"), attributes.value(QStringLiteral("URI")));
    }

    // Asks the bus daemon, which knows the process behind each connection, so the application
    // itself need not respond.
    std::optional<long> processID(const QString& service) {
        auto answer = call({QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
                           QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
                           {service});
        if (!answer) return std::nullopt;
        return static_cast<long>(answer->arguments().at(0).toUInt());
    }

    // The showing web documents under a frame, the focused one first; the
    // documents' own content (and frames inside pages) is not entered.
    std::vector<Ref> showingDocuments(const Ref& frame) {
        // Breadth first: within the focused and the other documents, those nearer the frame come
        // first.
        std::deque<std::pair<Ref, int>> queue{{frame, 0}};
        std::vector<Ref> focused, showing;
        int visited = 0;
        // Counts the nodes taken from the queue, not those added. When nodes or time run out, the
        // documents found so far are still returned.
        while (!queue.empty() && ++visited <= maxNodes && !expired()) {
            auto [ref, depth] = queue.front();
            queue.pop_front();
            if (role(ref) == roleDocumentWeb) {
                // A document that isn't showing is dropped, and its content is not entered either.
                if (hasState(ref, stateShowing)) (hasState(ref, stateFocused) ? focused : showing).push_back(ref);
                continue;
            }
            if (depth >= maxDepth) continue;
            for (Ref& child : children(ref)) queue.push_back({std::move(child), depth + 1});
        }
        focused.insert(focused.end(), showing.begin(), showing.end());
        return focused;
    }

private:
    QDBusConnection bus_;
    std::chrono::steady_clock::time_point deadline_;
};

std::string utf8(const QString& text) {
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The first 32-bit value of a property, or 0 when it is missing, empty or of another type. The
// length asked for counts 4-byte units, so 1 means one value, while the length checked in the
// reply counts bytes.
uint32_t windowProperty(xcb_connection_t* c, uint32_t window, uint32_t atom, uint32_t type) {
    auto r = reply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, type, 0, 1), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4) return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
}

// Asks for 4096 units of 4 bytes, so a text is cut after 16384 bytes. Anything but 8-bit data
// reads as empty.
std::string textProperty(xcb_connection_t* c, uint32_t window, uint32_t atom, uint32_t type) {
    auto r = reply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, type, 0, 4096), nullptr));
    if (!r || r->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<size_t>(xcb_get_property_value_length(r.get())));
}

}  // namespace

AtspiBrowserPageReader::AtspiBrowserPageReader() = default;

void AtspiBrowserPageReader::watchStatus() const {
    // Watched from the first question on: the start, which asks nothing,
    // spends no round trip to the bus on it.
    if (watching_) return;
    // Set before the start and never cleared, so the watch is set up at most once, even when the
    // session bus is absent.
    watching_ = true;
    const_cast<AtspiBrowserPageReader*>(this)->startWatching();
}

// Subscribes first and then asks who owns the name, so a service that starts between the two steps
// isn't missed. A running service leads to askStatus, an idle one to askActivatable, and the state
// stays checking until an answer arrives.
void AtspiBrowserPageReader::startWatching() {
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        // Assigned without setState, so no notification goes out: the question that started the
        // watch reads the state as soon as this returns.
        state_ = State::noSessionBus;
        return;
    }
    session.connect(busService, busPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                    SLOT(statusChanged(QString, QVariantMap, QStringList)));
    // The accessibility bus is asked only while it runs: asking would start
    // it on desktops that leave it off. Whoever starts it later (a browser,
    // the desktop's settings) is noticed.
    auto* watcher = new QDBusServiceWatcher(busService, session,
                                            QDBusServiceWatcher::WatchForRegistration |
                                                QDBusServiceWatcher::WatchForUnregistration,
                                            this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { askStatus(); });
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // Flags left set would outlive the service that reported them. When it comes back,
        // serviceRegistered asks for them afresh.
        enabled_ = screenReaderEnabled_ = false;
        setState(State::off);
    });
    QDBusMessage owned = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("NameHasOwner"));
    owned.setArguments({busService});
    auto* call = new QDBusPendingCallWatcher(session.asyncCall(owned, 5000), this);
    // With this object as parent and receiver, a pending call ends with it, and the handler can't
    // run on a destroyed reader.
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        // Deleted later because this runs inside the watcher's own signal.
        answer->deleteLater();
        QDBusPendingReply<bool> reply = *answer;
        if (!reply.isError() && reply.value()) return askStatus();
        askActivatable();
    });
}

// Tells a service that is merely idle from one that isn't installed, by the names the bus is able
// to start. A failed answer counts as not installed.
void AtspiBrowserPageReader::askActivatable() {
    QDBusMessage list = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("ListActivatableNames"));
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(list, 5000), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        if (state_ != State::checking) return;  // it started meanwhile
        QDBusPendingReply<QStringList> reply = *answer;
        bool installed = !reply.isError() && reply.value().contains(busService);
        // Installed but not started: nothing has turned accessibility on.
        setState(installed ? State::off : State::noAccessibilityBus);
    });
}

AtspiBrowserPageReader::~AtspiBrowserPageReader() {
    *alive_ = false;
    if (x11_) xcb_disconnect(x11_);
}

// One GetAll brings both flags, and either of them is enough for on; a flag missing from the
// answer reads as false. An unknown service means there is none to start, while other errors, such
// as a timeout, read as off.
void AtspiBrowserPageReader::askStatus() {
    // Asking starts the accessibility bus where it is installed but idle.
    QDBusMessage ask = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("GetAll"));
    ask.setArguments({statusInterface});
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        QDBusPendingReply<QVariantMap> answer = *call;
        if (answer.isError()) {
            bool missing = answer.error().type() == QDBusError::ServiceUnknown;
            setState(missing ? State::noAccessibilityBus : State::off);
            return;
        }
        QVariantMap status = answer.value();
        enabled_ = status.value(QStringLiteral("IsEnabled")).toBool();
        screenReaderEnabled_ = status.value(QStringLiteral("ScreenReaderEnabled")).toBool();
        setState(enabled_ || screenReaderEnabled_ ? State::on : State::off);
    });
}

// The signal carries only what changed, so a flag absent from the map keeps its value: with both
// set, a signal that clears IsEnabled alone leaves the state on.
void AtspiBrowserPageReader::statusChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    // The subscription is to the properties interface and so covers the object's other interfaces
    // too.
    if (interface != statusInterface) return;
    if (changed.contains(QStringLiteral("IsEnabled"))) enabled_ = changed.value(QStringLiteral("IsEnabled")).toBool();
    if (changed.contains(QStringLiteral("ScreenReaderEnabled")))
        screenReaderEnabled_ = changed.value(QStringLiteral("ScreenReaderEnabled")).toBool();
    setState(enabled_ || screenReaderEnabled_ ? State::on : State::off);
}

// The state is assigned before the listener is called, so a listener that asks unavailableReason
// at once gets the new answer. Repeated reports of the same state stay silent.
void AtspiBrowserPageReader::setState(State state) {
    if (state == state_) return;
    state_ = state;
    if (onAvailabilityChanged) onAvailabilityChanged();
}

// Nothing means that pages can be read. On a session bus the first call starts the watch and
// answers checking; the settled answer is announced through onAvailabilityChanged.
std::optional<std::string> AtspiBrowserPageReader::unavailableReason() const {
    watchStatus();
    switch (state_) {
        case State::on:
            return std::nullopt;
        case State::checking:
            return std::string(checkingReason);
        case State::noSessionBus:
            return std::string(noSessionBusReason);
        case State::noAccessibilityBus:
            return std::string(noAccessibilityBusReason);
        case State::off:
            break;
    }
    return std::string(accessibilityOffReason);
}

// The switch helps only in the off state: it can't supply a missing bus, and while checking it
// isn't known whether there is one.
bool AtspiBrowserPageReader::canTurnOnReading() const {
    watchStatus();
    return state_ == State::off;
}

// Calls done at once when the state isn't off, with true if it is already on, else later from the
// reply. A call that itself starts the watch therefore reports false and sends nothing.
void AtspiBrowserPageReader::turnOnReading(std::function<void(bool)> done) {
    watchStatus();
    if (state_ != State::off) return done(state_ == State::on);
    // The same switch a screen reader sets: browsers then fill the bus.
    QDBusMessage set = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Set"));
    // Set expects a variant, so the bool is wrapped; a bare one would give the message the wrong
    // signature.
    set.setArguments({statusInterface, QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true))});
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(set, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, done](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        bool turnedOn = !call->isError();
        if (turnedOn) {
            // Applied without waiting for the change signal, so done already finds reading
            // available. A later signal that says the same changes nothing.
            enabled_ = true;
            setState(State::on);
        }
        done(turnedOn);
    });
}

std::optional<BrowserPageReader::FrontApplication> AtspiBrowserPageReader::frontmostApplication() {
    // Connected on the first call and kept for later ones until the destructor closes it.
    if (!x11_) {
        x11_ = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even on failure, which still has to be released. Clearing
        // the pointer lets the next call try again.
        if (xcb_connection_has_error(x11_)) {
            xcb_disconnect(x11_);
            x11_ = nullptr;
            return std::nullopt;
        }
    }
    xcb_connection_t* c = x11_;
    uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Atoms stay the same while the X server runs, so each is looked up only once.
    static const uint32_t activeAtom = internAtom(c, "_NET_ACTIVE_WINDOW");
    static const uint32_t pidAtom = internAtom(c, "_NET_WM_PID");
    static const uint32_t nameAtom = internAtom(c, "_NET_WM_NAME");
    static const uint32_t utf8Atom = internAtom(c, "UTF8_STRING");
    uint32_t window = windowProperty(c, root, activeAtom, XCB_ATOM_WINDOW);
    if (!window) return std::nullopt;
    auto source = X11Pasteboard::sourceOfWindow(c, window);
    if (!source || !source->identifier) return std::nullopt;
    FrontApplication front;
    front.identifier = *source->identifier;
    front.displayName = source->name;
    // A window need not name its process; read answers noPage for an application without one.
    if (uint32_t pid = windowProperty(c, window, pidAtom, XCB_ATOM_CARDINAL)) front.processID = pid;
    front.windowTitle = textProperty(c, window, nameAtom, utf8Atom);
    // WM_NAME is the older title property, for windows that set no UTF-8 title.
    if (front.windowTitle.empty()) front.windowTitle = textProperty(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    return front;
}

// Gives denied when the process isn't found on the accessibility bus or has no frame there, and
// noPage when a connection, a frame or an addressed document is lacking. Blocks its thread: the
// address call may take 3 seconds on top of the walk's budget.
BrowserPage::Result AtspiBrowserPageReader::read(const FrontApplication& application) {
    if (!application.processID) return BrowserPage::Result::noPage();
    QDBusMessage addressCall =
        QDBusMessage::createMethodCall(busService, busPath, QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // Accessibility has a bus of its own, whose address is handed out on the session bus.
    QDBusMessage addressAnswer = QDBusConnection::sessionBus().call(addressCall, QDBus::Block, 3000);
    if (addressAnswer.type() != QDBusMessage::ReplyMessage || addressAnswer.arguments().isEmpty())
        return BrowserPage::Result::noPage();
    static std::atomic<int> serial{0};
    // Qt keeps connections by name for the whole process, so the number gives each read its own,
    // also when reads overlap.
    const QString connectionName = QStringLiteral("brimletbrimlet-accessibility-%1").arg(++serial);
    // Covers every return below. Being declared before the connection and the walk, it runs after
    // both are destroyed.
    auto disconnect = qScopeGuard([&] { QDBusConnection::disconnectFromBus(connectionName); });
    QDBusConnection bus = QDBusConnection::connectToBus(addressAnswer.arguments().at(0).toString(), connectionName);
    if (!bus.isConnected()) return BrowserPage::Result::noPage();

    Walk walk(bus);
    std::optional<Ref> app;
    // Each child of the registry's root is an application; the process behind its connection
    // decides, and the first match wins. A failed lookup matches nothing, as the wanted process is
    // known to be set.
    for (const Ref& candidate : walk.children({registryService, rootPath}))
        if (walk.processID(candidate.service) == application.processID) {
            app = candidate;
            break;
        }
    // Running, but not on the bus: it doesn't share its pages.
    if (!app) return BrowserPage::Result::denied();

    // The frame the user looks at: the active one, else the one titled as
    // the window in front, else the only one.
    std::vector<Ref> frames;
    for (const Ref& child : walk.children(*app))
        if (walk.role(child) == roleFrame) frames.push_back(child);
    std::optional<Ref> frame;
    QString windowTitle = QString::fromStdString(application.windowTitle);
    for (const Ref& candidate : frames)
        if (walk.hasState(candidate, stateActive)) {
            frame = candidate;
            break;
        }
    // An empty title isn't compared, since it would match a frame without a name.
    if (!frame)
        for (const Ref& candidate : frames)
            if (!windowTitle.isEmpty() && walk.name(candidate) == windowTitle) {
                frame = candidate;
                break;
            }
    // With two or more frames and no match none is guessed, and the answer is noPage.
    if (!frame && frames.size() == 1) frame = frames.front();
    // On the bus without a window of its own there: it shares nothing (a
    // Chromium started without its accessibility switch).
    if (frames.empty()) return BrowserPage::Result::denied();
    if (!frame) return BrowserPage::Result::noPage();

    // A browser's own controls can be documents too, without an address.
    for (const Ref& document : walk.showingDocuments(*frame)) {
        std::string address = utf8(walk.documentAddress(document));
        if (address.empty()) continue;
        std::string title = BrowserPage::pageTitle(utf8(walk.name(document)), utf8(walk.name(*frame)),
                                                   application.displayName.value_or(std::string()));
        return BrowserPage::Result::page(std::move(address), std::move(title));
    }
    // Reached when no document is showing, none has an address or the time ran out.
    return BrowserPage::Result::noPage();
}

}  // namespace brimlet
