/*
 * Reads and writes the reminders of Evolution Data Server task lists, turning iCalendar items into
 * snapshots and requested writes back into items. Listing and creating lists talk to the registry
 * directly, while a fetch or commit takes its own registry reference, queues a job on the vdir
 * thread and posts the outcome back to the main loop, where it is dropped if the store is gone.
 * The jobs share one Backend, which holds the open clients and the text of the items last fetched.
 * That text links the two: a commit needs an earlier successful fetch of the same list. Registry,
 * view and client signals all end in one handler that leads to onChange.
 */
#include "platform/linux/EdsReminderStore.h"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "core/storage/BrimletCommand.h"
#include "platform/linux/EdsCalendarStore.h"
#include "platform/linux/EdsSupport.h"
#include "platform/linux/vdir/VdirReminderMapping.h"
#include "platform/linux/vdir/VdirThread.h"

namespace brimlet {

namespace {

// A registry that was not there is looked for again after this long.
constexpr double retrySeconds = 10;
// How long a connection waits for a remote list to come online.
constexpr guint32 connectSeconds = 5;

const std::string notRunning = "Evolution Data Server isn\u2019t running.";
const std::string readOnlyList = "The list can\u2019t be changed.";

// Unwraps the GLib wrapper to the plain libical component that the mapping code takes. The pointer
// is borrowed: it stays valid only while the wrapper lives, so code that keeps the item longer
// must clone it.
icalcomponent* native(ICalComponent* component) {
    return static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(component)));
}

// The text serves both as the fingerprint that detects foreign changes and as the content written
// or restored. Both sides of a comparison have to come from this function, since they are compared
// character by character. The _r variant hands over its buffer, which is freed here after copying.
std::string serialized(icalcomponent* component) {
    char* text = icalcomponent_as_ical_string_r(component);
    std::string out = text ? text : "";
    icalmemory_free_buffer(text);
    return out;
}

// The series itself, or the lone item: never one of its changed occurrences.
icalcomponent* masterTodo(icalcomponent* component) {
    // Accepts either a bare VTODO or a container with several of them. The result points into the
    // given component and is not a copy; null means there is no such item, for instance when the
    // component holds just a changed occurrence.
    if (!component) return nullptr;
    auto isMaster = [](icalcomponent* c) {
        return icalcomponent_isa(c) == ICAL_VTODO_COMPONENT &&
               !icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
    };
    if (isMaster(component)) return component;
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_VTODO_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_VTODO_COMPONENT))
        if (isMaster(child)) return child;
    return nullptr;
}

// The registry is needed solely to look up the account name, so callers pass null for a list just
// made on this computer. The source must have the task list extension, which callers ensure by
// listing by it or by adding it.
ReminderList listOf(ESourceRegistry* registry, ESource* source, bool readOnly) {
    ReminderList list;
    list.id = e_source_get_uid(source);
    const char* name = e_source_get_display_name(source);
    list.title = name ? name : "";
    auto* backend = E_SOURCE_BACKEND(e_source_get_extension(source, E_SOURCE_EXTENSION_TASK_LIST));
    const char* backendName = e_source_backend_get_backend_name(backend);
    // A source without a backend name counts as not local.
    list.isLocal = backendName && std::strcmp(backendName, "local") == 0;
    // An online list's account is the collection it came with.
    if (!list.isLocal && registry)
        if (const char* parent = e_source_get_parent(source)) {
            // The lookup returns a reference of its own, which the holder releases; a parent that
            // the registry doesn't know leaves the account unset.
            GObjectRef<ESource> account(e_source_registry_ref_source(registry, parent));
            if (account.p && e_source_get_display_name(account.p)) list.account = e_source_get_display_name(account.p);
        }
    list.allowsContentModifications = !readOnly;
    return list;
}

}  // namespace

// Everything of the store that the vdir thread uses.
struct EdsReminderStore::Backend {
    // Shared with the GLib signal handlers, which run on the main loop.
    struct Signals {
        std::mutex mutex;
        std::function<void()> handler;
        std::atomic<bool> died{false};
        // The handler is copied under the lock and called outside it, so a handler that takes this
        // mutex, or runs long, can't block the thread that sets or clears it. A call whose copy
        // was made before the handler was cleared can still run afterwards.
        void notify() {
            std::function<void()> copy;
            {
                std::lock_guard lock(mutex);
                copy = handler;
            }
            if (copy) copy();
        }
    };

    struct Client {
        ECalClient* client = nullptr;
        ECalClientView* view = nullptr;
        std::vector<unsigned long> clientSignals;
        std::vector<unsigned long> viewSignals;
        // Handlers are disconnected before the objects are released, because another reference
        // could keep an object alive and emitting. The view goes before the client it came from.
        // Either pointer may be null, as when no view could be made.
        ~Client() {
            if (view) {
                for (unsigned long id : viewSignals) g_signal_handler_disconnect(view, id);
                ErrorRef ignored;
                // Nothing can be done about a failed stop during teardown, so its error is only
                // collected and freed.
                e_cal_client_view_stop(view, &ignored.error);
                g_object_unref(view);
            }
            if (client) {
                for (unsigned long id : clientSignals) g_signal_handler_disconnect(client, id);
                g_object_unref(client);
            }
        }
    };

    // One write of a commit, with what undoes it.
    struct Change {
        // The kind names the forward action; apply derives the reverse from it. A create has an
        // empty before and a remove an empty after.
        enum class Kind { create, modify, remove } kind;
        std::string uid;
        std::string before;  // the item as fetched (modify, remove)
        std::string after;   // the item as written (create, modify)
    };

    // Shared rather than owned, because each connected signal closure holds it too and may outlive
    // the Backend.
    std::shared_ptr<Signals> signals = std::make_shared<Signals>();
    std::map<std::string, std::unique_ptr<Client>> clients;             // by list id
    // Replaced as a whole by each successful read and consulted by write; both run on the vdir
    // thread, so it needs no lock.
    std::map<std::string, std::map<std::string, std::string>> fetched;  // list id -> UID -> item at the last fetch

    // Read on the main thread too.
    std::mutex mutex;
    std::set<std::string> readOnly;        // lists EDS said it would not write
    // Each entry owns one reference to its source, released when lists() finds it in the registry
    // or when the Backend is destroyed.
    std::map<std::string, ESource*> made;  // lists made here, until the registry lists them

    ~Backend() {
        // Clients are closed explicitly here, before the sources made by createList are released.
        clients.clear();
        for (auto& [uid, source] : made) g_object_unref(source);
    }

    bool isReadOnly(const std::string& listID) {
        std::lock_guard lock(mutex);
        return readOnly.contains(listID);
    }
    // Learnt from the client; a list that turned read-only is passed over
    // from the next run on, so that run is asked for at once.
    void noteReadOnly(const std::string& listID, bool isReadOnly) {
        bool changed;
        {
            std::lock_guard lock(mutex);
            // Both branches report whether the set really changed. A writable list seen for the
            // first time erases nothing and stays silent; the first read-only answer inserts and
            // notifies, and a second identical one does not. Without this, a run that notifies
            // would ask for another run without end.
            changed = isReadOnly ? readOnly.insert(listID).second : readOnly.erase(listID) > 0;
        }
        // Called after the lock is released, since notify runs the handler.
        if (changed) signals->notify();
    }

    // Returns a pointer owned by the clients map, or null with the error filled in. It stays valid
    // until the map is cleared, which a later call does after a factory died.
    Client* client(ESourceRegistry* registry, const std::string& listID, std::string& error);
    bool read(ESourceRegistry* registry, const std::string& listID, const Calendar& calendar,
              std::vector<ReminderSnapshot>& out, std::string& error);
    bool write(ESourceRegistry* registry, const std::string& listID, const std::vector<ReminderWrite>& writes,
               const std::vector<std::string>& deletes, const Calendar& calendar, Date now,
               std::map<std::string, std::string>& created, ReminderCommitError& error);
    // Carries out one planned change, or its reverse when undo is set.
    bool apply(ECalClient* client, const Change& change, bool undo, std::string& error);
};

namespace {

using Signals = EdsReminderStore::Backend::Signals;

// The data pointer is the heap-allocated shared_ptr that connectSignal made for this one
// connection.
void onChange(gpointer data) {
    (*static_cast<std::shared_ptr<Signals>*>(data))->notify();
}
// GLib passes the user data last, after the signal's own arguments, so each signal shape needs its
// own adapter. The arguments are ignored because a change leads to a fresh fetch rather than an
// update in place.
void onViewChange(ECalClientView*, gpointer, gpointer data) {
    onChange(data);
}
void onRegistryChange(ESourceRegistry*, ESource*, gpointer data) {
    onChange(data);
}
void onDied(EClient*, gpointer data) {
    auto& signals = *static_cast<std::shared_ptr<Signals>*>(data);
    // Set before notifying, so that a run started by the notification finds the flag and
    // reconnects. This handler runs on the main loop and therefore leaves the clients map, which
    // belongs to the vdir thread, alone.
    signals->died = true;
    signals->notify();
}
// GLib calls this once when the closure is finalized, after a disconnect or the end of the
// instance, which releases that connection's share of Signals.
void freeSignals(gpointer data, GClosure*) {
    delete static_cast<std::shared_ptr<Signals>*>(data);
}

// Every handler holds the shared part, so a signal dispatched while the
// store goes away still finds it.
unsigned long connectSignal(gpointer instance, const char* name, GCallback callback,
                            const std::shared_ptr<Signals>& signals) {
    // The returned id belongs to this instance and must be used to disconnect from the same one.
    return g_signal_connect_data(instance, name, callback, new std::shared_ptr<Signals>(signals), freeSignals,
                                 GConnectFlags(0));
}

}  // namespace

EdsReminderStore::Backend::Client* EdsReminderStore::Backend::client(ESourceRegistry* registry,
                                                                     const std::string& listID, std::string& error) {
    // The exchange reads and resets the flag in one step, so one death clears the clients once and
    // the connections made afterwards survive. The flag doesn't say whose factory died, so all
    // clients are dropped and reopened as they are needed. The fetched texts stay, and a commit
    // can still compare against them.
    if (signals->died.exchange(false)) clients.clear();  // a dead factory's clients never answer again
    if (auto found = clients.find(listID); found != clients.end()) return found->second.get();
    // The registry is asked first. A list that createList has just made may not be known there
    // yet, so the kept source is the fallback, with an extra reference for the holder to release.
    GObjectRef<ESource> source(e_source_registry_ref_source(registry, listID.c_str()));
    if (!source.p) {
        std::lock_guard lock(mutex);
        if (auto made = this->made.find(listID); made != this->made.end())
            source.p = E_SOURCE(g_object_ref(made->second));
    }
    // The extension is checked because a uid may also name another kind of source, which can't be
    // opened as a task list.
    if (!source.p || !e_source_has_extension(source.p, E_SOURCE_EXTENSION_TASK_LIST)) {
        error = "The list is gone.";
        return nullptr;
    }
    ErrorRef connectError;
    MainLoopContextScope signalsOnTheMainLoop;
    EClient* connected = e_cal_client_connect_sync(source.p, E_CAL_CLIENT_SOURCE_TYPE_TASKS, connectSeconds, nullptr,
                                                   &connectError.error);
    if (!connected) {
        error = connectError.message();
        return nullptr;
    }
    // From here the entry owns the connection, so leaving early would close it properly.
    auto entry = std::make_unique<Client>();
    entry->client = E_CAL_CLIENT(connected);
    entry->clientSignals.push_back(connectSignal(connected, "backend-died", G_CALLBACK(onDied), signals));
    // Changes made by other programs arrive as the view's signals.
    ECalClientView* view = nullptr;
    ErrorRef viewError;
    // The query "#t" matches every object. A failure here isn't fatal: the list can still be read
    // and written, but changes by other programs then raise no view signal.
    if (e_cal_client_get_view_sync(entry->client, "#t", &view, nullptr, &viewError.error) && view) {
        entry->view = view;
        for (const char* name : {"objects-added", "objects-modified", "objects-removed"})
            entry->viewSignals.push_back(connectSignal(view, name, G_CALLBACK(onViewChange), signals));
        // A view that doesn't start is kept all the same, and the entry's destructor cleans it up.
        ErrorRef startError;
        e_cal_client_view_start(view, &startError.error);
    }
    // Stored only once it is complete, so a failed connection leaves no entry behind and the next
    // call tries again.
    return (clients[listID] = std::move(entry)).get();
}

// Returns false with the error set on failure. The fetched texts are replaced only on success, so
// after a failed read the previous ones still stand.
bool EdsReminderStore::Backend::read(ESourceRegistry* registry, const std::string& listID, const Calendar& calendar,
                                     std::vector<ReminderSnapshot>& out, std::string& error) {
    Client* entry = client(registry, listID, error);
    if (!entry) return false;
    // Asked on every read, because a list can change between writable and read-only while its
    // client stays open.
    bool isReadOnly = e_client_is_readonly(E_CLIENT(entry->client));
    noteReadOnly(listID, isReadOnly);
    if (isReadOnly) {
        error = readOnlyList;
        return false;
    }
    GSList* components = nullptr;
    ErrorRef listError;
    if (!e_cal_client_get_object_list_as_comps_sync(entry->client, "#t", &components, nullptr, &listError.error)) {
        error = listError.message();
        return false;
    }
    // Built from scratch, so an item deleted elsewhere drops out of the known set instead of
    // lingering from an earlier fetch.
    std::map<std::string, std::string> seen;
    for (GSList* it = components; it; it = it->next) {
        icalcomponent* todo =
            masterTodo(native(e_cal_component_get_icalcomponent(static_cast<ECalComponent*>(it->data))));
        // Entries that hold just a changed occurrence are passed over; the series itself stands
        // for all of them.
        if (!todo) continue;
        ReminderSnapshot snapshot = VdirReminderMapping::snapshot(todo, calendar);
        // Without an id the item could not be addressed by a later write or delete.
        if (snapshot.id.empty()) continue;
        // The text is taken from the same component as the snapshot, so what the caller saw and
        // what a commit compares against agree.
        seen[snapshot.id] = serialized(todo);
        out.push_back(std::move(snapshot));
    }
    g_slist_free_full(components, g_object_unref);
    fetched[listID] = std::move(seen);
    return true;
}

// Undo reverses the kind: a create is taken back by removing, a remove by creating from the before
// text, and a modify by modifying back to the before text. The undo of a change must run only if
// the change itself succeeded.
bool EdsReminderStore::Backend::apply(ECalClient* client, const Change& change, bool undo, std::string& error) {
    using Kind = Change::Kind;
    ErrorRef failure;
    // For a create this is false going forward and true on undo; for a remove it is the other way
    // round; for a modify it is false both times.
    bool removing = undo ? change.kind == Kind::create : change.kind == Kind::remove;
    if (removing) {
        // With no recurrence id and the "all" mode, a repeating reminder goes with its whole
        // series.
        if (!e_cal_client_remove_object_sync(client, change.uid.c_str(), nullptr, E_CAL_OBJ_MOD_ALL,
                                             E_CAL_OPERATION_FLAG_NONE, nullptr, &failure.error)) {
            error = failure.message();
            return false;
        }
        return true;
    }
    const std::string& text = undo ? change.before : change.after;
    // Parsing gives null for text that is not a component, which is reported as a failed write
    // before the server is asked.
    GObjectRef<ICalComponent> component(i_cal_component_new_from_string(text.c_str()));
    if (!component.p) {
        error = "Couldn\u2019t write a reminder.";
        return false;
    }
    bool creating = undo ? change.kind == Kind::remove : change.kind == Kind::create;
    bool ok = creating ? e_cal_client_create_object_sync(client, component.p, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                                         nullptr, &failure.error)
                       // The series or the item itself; its changed occurrences stay.
                       : e_cal_client_modify_object_sync(client, component.p, E_CAL_OBJ_MOD_THIS,
                                                         E_CAL_OPERATION_FLAG_NONE, nullptr, &failure.error);
    if (!ok) error = failure.message();
    return ok;
}

// Works in two phases: first every touched item is checked and the full plan is built in memory,
// then the plan is applied. A conflict or failed lookup in the first phase therefore leaves the
// list untouched. The created map, from task id to new reminder id, is filled only on success.
bool EdsReminderStore::Backend::write(ESourceRegistry* registry, const std::string& listID,
                                      const std::vector<ReminderWrite>& writes, const std::vector<std::string>& deletes,
                                      const Calendar& calendar, Date now, std::map<std::string, std::string>& created,
                                      ReminderCommitError& error) {
    auto known = fetched.find(listID);
    if (known == fetched.end()) {
        // The first field is true here as for an item changed elsewhere, and false for plain
        // failures, so the caller can tell a stale view of the list from an error.
        error = {true, "The list was not read yet"};
        return false;
    }
    Client* entry = client(registry, listID, error.message);
    if (!entry) return false;
    bool isReadOnly = e_client_is_readonly(E_CLIENT(entry->client));
    noteReadOnly(listID, isReadOnly);
    if (isReadOnly) {
        error = {false, readOnlyList};
        return false;
    }
    ECalClient* client = entry->client;

    // The item as it is now, which must be as fetched: otherwise another
    // program changed it since and nothing is written.
    enum class Now { same, changed, failed };
    // An item that no longer exists counts as changed, since it was there at the last fetch; any
    // other lookup error is a failure and sets the message. Only for "same", and when copy is
    // given, does the caller receive a clone, which it must free.
    auto current = [&](const std::string& uid, const std::string& before, icalcomponent** copy) {
        ICalComponent* component = nullptr;
        ErrorRef failure;
        if (!e_cal_client_get_object_sync(client, uid.c_str(), nullptr, &component, nullptr, &failure.error) ||
            !component) {
            bool gone = g_error_matches(failure.error, E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_NOT_FOUND);
            if (!gone) error = {false, failure.message()};
            return gone ? Now::changed : Now::failed;
        }
        GObjectRef<ICalComponent> held(component);
        icalcomponent* todo = masterTodo(native(component));
        if (!todo || serialized(todo) != before) return Now::changed;
        if (copy) *copy = icalcomponent_new_clone(todo);
        return Now::same;
    };
    auto conflict = [&] {
        error = {true, "Changed by another program"};
        return false;
    };

    std::vector<Change> plan;
    // Collected apart from the output parameter, so that a commit that fails halfway reports no
    // ids.
    std::map<std::string, std::string> made;
    for (const auto& write : writes) {
        if (!write.reminderID) {
            // The id is chosen here, before anything is written, so it can go into the item, the
            // undo record and the answer alike.
            std::string uid = makeUUIDString();
            icalcomponent* todo = VdirReminderMapping::makeTodo(uid, write, calendar, now);
            plan.push_back({Change::Kind::create, uid, {}, serialized(todo)});
            icalcomponent_free(todo);
            made[write.taskID] = uid;
            continue;
        }
        auto before = known->second.find(*write.reminderID);
        // Skipped without an error, so the rest of the commit still goes through.
        if (before == known->second.end()) continue;  // the last fetch did not see it
        icalcomponent* todo = nullptr;
        // On "failed" the message was already set by the lookup, so a plain false is enough.
        if (Now state = current(before->first, before->second, &todo); state != Now::same)
            return state == Now::changed ? conflict() : false;
        // The last condition keeps an item that is already complete from being advanced again when
        // it is merely edited.
        if (write.isDone && VdirReminderMapping::repeats(todo) &&
            !VdirReminderMapping::snapshot(todo, calendar).isCompleted) {
            // Ticking off a repeating reminder completes this occurrence only:
            // it is kept done as an item of its own (the task links to it) and
            // the series moves on, to come back as the next task.
            icalcomponent* occurrence = icalcomponent_new_clone(todo);
            // The copy was taken first because this call moves the item itself. If it returns
            // false, the copy is discarded and the item is filled in like any other, which marks
            // the reminder itself instead of splitting off an occurrence.
            if (VdirReminderMapping::moveToNextOccurrence(todo, now)) {
                std::string uid = makeUUIDString();
                VdirReminderMapping::makeDoneOccurrence(occurrence, uid, write, calendar, now);
                // One write becomes two changes here, the done copy and then the moved series. In
                // that order a failure to move the series takes the done copy back, and no
                // occurrence is lost in between.
                plan.push_back({Change::Kind::create, uid, {}, serialized(occurrence)});
                plan.push_back({Change::Kind::modify, before->first, before->second, serialized(todo)});
                icalcomponent_free(occurrence);
                icalcomponent_free(todo);
                // The task is linked to the done copy's new id, not to the series, which keeps its
                // own id.
                made[write.taskID] = uid;
                continue;
            }
            icalcomponent_free(occurrence);
        }
        VdirReminderMapping::fill(todo, write, calendar, now);
        plan.push_back({Change::Kind::modify, before->first, before->second, serialized(todo)});
        icalcomponent_free(todo);
    }
    for (const auto& id : deletes) {
        auto before = known->second.find(id);
        if (before == known->second.end()) continue;
        // No clone is needed, as removing takes just the uid; the check still protects an edit
        // made elsewhere from being deleted.
        if (Now state = current(before->first, before->second, nullptr); state != Now::same)
            return state == Now::changed ? conflict() : false;
        // The before text is kept so that undo can create the item again.
        plan.push_back({Change::Kind::remove, before->first, before->second, {}});
    }

    // All of it or none: what landed before a failure is taken back.
    for (size_t i = 0; i < plan.size(); ++i) {
        std::string message;
        if (apply(client, plan[i], false, message)) continue;
        // Runs backwards from the change before the failed one. If the third of three changes
        // fails, i is 2 and changes 1 and 0 are undone in that order; if the first fails, nothing
        // is undone. The failed change itself is left out, as it did not land.
        for (size_t j = i; j-- > 0;) {
            // An error while undoing doesn't stop the remaining undos, and the caller is told of
            // the original failure.
            std::string ignored;
            apply(client, plan[j], true, ignored);
        }
        error = {false, message};
        return false;
    }
    created = std::move(made);
    return true;
}

EdsReminderStore::EdsReminderStore(QObject* parent) : QObject(parent), backend_(std::make_shared<Backend>()) {
    // From the main loop (views, registry) or the vdir thread (a list found
    // read-only): onChange is called on a later main-loop turn either way.
    QPointer<EdsReminderStore> self(this);
    // Set before any signal is connected or job queued, so no other thread can be reading it yet.
    // The guarded pointer is tested inside the queued call, which covers a store destroyed between
    // the signal and the main-loop turn.
    backend_->signals->handler = [self] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self && self->onChange) self->onChange();
            },
            Qt::QueuedConnection);
    };
}

EdsReminderStore::~EdsReminderStore() {
    {
        // The lock keeps the clearing from colliding with a notify on the vdir thread. Later
        // signals then find no handler.
        std::lock_guard lock(backend_->signals->mutex);
        backend_->signals->handler = nullptr;
    }
    dropRegistry();
    // The clients go on the thread that used them, after its pending work.
    VdirThread::run([backend = std::move(backend_)]() mutable { backend.reset(); });
    // Waiting here means the teardown job has run before the destructor returns.
    VdirThread::waitForIdle();
}

// Returns true at once when a registry is held, without checking that it still runs; isAvailable
// does that check. A failed attempt is not repeated on each call, since asking the bus and
// connecting both block the main thread.
bool EdsReminderStore::connectRegistry() const {
    if (registry_) return true;
    auto now = std::chrono::steady_clock::now();
    // With the ten-second limit, a call four seconds after a failed attempt returns false without
    // touching the bus, and one after twelve seconds tries again. The attempted_ flag lets the
    // first call through, as a default time point could look recent on a clock that started
    // moments ago.
    if (attempted_ && std::chrono::duration<double>(now - lastAttempt_).count() < retrySeconds) return false;
    attempted_ = true;
    // Recorded before trying, so both ways to fail below count as an attempt.
    lastAttempt_ = now;
    // A registry object is made even when nobody owns its name: that is not
    // an empty set of lists.
    if (!EdsCalendarStore::registryIsRunning()) return false;
    ErrorRef error;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error.error);
    if (!registry) return false;
    registry_ = registry;
    for (const char* name : {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"})
        registrySignals_.push_back(connectSignal(registry, name, G_CALLBACK(onRegistryChange), backend_->signals));
    return true;
}

// Queued jobs may hold references of their own, so the registry can outlive this call. That is why
// its handlers are disconnected explicitly rather than left to go with the object.
void EdsReminderStore::dropRegistry() const {
    if (!registry_) return;
    for (unsigned long id : registrySignals_) g_signal_handler_disconnect(registry_, id);
    registrySignals_.clear();
    g_object_unref(registry_);
    registry_ = nullptr;
}

bool EdsReminderStore::isAvailable() const {
    if (registry_ && !EdsCalendarStore::registryIsRunning()) {
        // Gone since: its cached lists are not the user's lists any more.
        dropRegistry();
        // Restarts the wait, so the next attempt to connect comes after the retry time and not on
        // the very next call.
        lastAttempt_ = std::chrono::steady_clock::now();
        return false;
    }
    return connectRegistry();
}

std::expected<std::vector<ReminderList>, std::string> EdsReminderStore::lists() const {
    if (!connectRegistry()) return std::unexpected(notRunning);
    auto* registry = static_cast<ESourceRegistry*>(registry_);
    std::vector<ReminderList> out;
    // Held for the whole listing, because the vdir thread may update the read-only set and look up
    // made lists meanwhile.
    std::lock_guard lock(backend_->mutex);
    GList* sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_TASK_LIST);
    for (GList* it = sources; it; it = it->next) {
        auto* source = static_cast<ESource*>(it->data);
        out.push_back(listOf(registry, source, backend_->readOnly.contains(e_source_get_uid(source))));
        // Listed by the registry now: no longer kept here.
        if (auto made = backend_->made.find(out.back().id); made != backend_->made.end()) {
            // Releasing is fine while source is still in use: the list from the registry holds its
            // own reference until it is freed below.
            g_object_unref(made->second);
            backend_->made.erase(made);
        }
    }
    g_list_free_full(sources, g_object_unref);
    // A list just made is in this run's answer even before the registry
    // reports it, so a second one is never made.
    for (const auto& [uid, source] : backend_->made) out.push_back(listOf(nullptr, source, false));
    // The id breaks ties, so two lists with the same title keep the same order from one call to
    // the next.
    std::sort(out.begin(), out.end(), [](const ReminderList& a, const ReminderList& b) {
        return std::tie(a.title, a.id) < std::tie(b.title, b.id);
    });
    return out;
}

std::expected<ReminderList, std::string> EdsReminderStore::createList(std::string_view title, std::string_view color) {
    if (!connectRegistry()) return std::unexpected(notRunning);
    ErrorRef error;
    // With no D-Bus object given, EDS creates a new source with a fresh uid, which becomes the
    // list's id.
    GObjectRef<ESource> source(e_source_new(nullptr, nullptr, &error.error));
    if (!source.p) return std::unexpected(error.message());
    // A task list on this computer, which EDS keeps in its own folder.
    e_source_set_parent(source.p, "local-stub");
    e_source_set_display_name(source.p, std::string(title).c_str());
    // Asking for the extension also adds it when it is missing, and this is what makes the source
    // a task list. The same object carries the backend name and the color.
    auto* list = e_source_get_extension(source.p, E_SOURCE_EXTENSION_TASK_LIST);
    e_source_backend_set_backend_name(E_SOURCE_BACKEND(list), "local");
    e_source_selectable_set_color(E_SOURCE_SELECTABLE(list), std::string(color).c_str());
    if (!e_source_registry_commit_source_sync(static_cast<ESourceRegistry*>(registry_), source.p, nullptr,
                                              &error.error))
        return std::unexpected(error.message());
    {
        std::lock_guard lock(backend_->mutex);
        // The map gets its own reference, since the local holder releases its one on return. Until
        // the registry lists the source, both lists() and the client lookup rely on this entry.
        backend_->made[e_source_get_uid(source.p)] = E_SOURCE(g_object_ref(source.p));
    }
    return listOf(nullptr, source.p, false);
}

void EdsReminderStore::fetch(const std::string& listID, const Calendar& calendar,
                             std::function<void(FetchResult)> done) {
    QPointer<EdsReminderStore> self(this);
    // The failure is delivered on a later turn too, so done is not called from inside fetch. With
    // the store as context, the call is discarded if the store is destroyed first.
    if (!connectRegistry()) {
        QMetaObject::invokeMethod(
            this, [done] { done(std::unexpected(notRunning)); }, Qt::QueuedConnection);
        return;
    }
    // The job has its own reference, so dropping the registry on the main thread while the job
    // waits doesn't pull it away.
    auto* registry = static_cast<ESourceRegistry*>(g_object_ref(registry_));
    // The job uses the shared backend and not the store's members, which belong to the main
    // thread; the guarded pointer is just passed along.
    VdirThread::run([self, backend = backend_, registry, listID, calendar, done] {
        std::vector<ReminderSnapshot> reminders;
        std::string error;
        bool ok = backend->read(registry, listID, calendar, reminders, error);
        g_object_unref(registry);
        FetchResult result = ok ? FetchResult(std::move(reminders)) : FetchResult(std::unexpected(error));
        // Posted to the application object, which outlives the store, and the store is then
        // checked on the main thread before done runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result = std::move(result), done]() mutable {
                if (self) done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

// Takes the same route as fetch. Jobs carry their own copies of the writes and deletes, so the
// caller's data may go away once this returns.
void EdsReminderStore::commit(const std::string& listID, std::vector<ReminderWrite> writes,
                              std::vector<std::string> deletes, const Calendar& calendar, Date now,
                              std::function<void(CommitResult)> done) {
    QPointer<EdsReminderStore> self(this);
    if (!connectRegistry()) {
        QMetaObject::invokeMethod(
            this,
            [done] {
                done(std::unexpected(ReminderCommitError{false, notRunning}));
            },
            Qt::QueuedConnection);
        return;
    }
    auto* registry = static_cast<ESourceRegistry*>(g_object_ref(registry_));
    VdirThread::run([self, backend = backend_, registry, listID, writes = std::move(writes),
                     deletes = std::move(deletes), calendar, now, done] {
        std::map<std::string, std::string> created;
        ReminderCommitError error;
        bool ok = backend->write(registry, listID, writes, deletes, calendar, now, created, error);
        g_object_unref(registry);
        // On success the caller gets the new reminder ids by task id, including those of done
        // occurrences split off a series; ordinary edits and deletes add nothing to it.
        CommitResult result = ok ? CommitResult(std::move(created)) : CommitResult(std::unexpected(error));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result = std::move(result), done]() mutable {
                if (self) done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace brimlet
