/*
 * Reads events and to-dos from Evolution Data Server and marks single to-dos as completed. A query
 * first calls connect(), which makes or keeps the registry object, and then refreshSources(),
 * which brings sources_ in line with the enabled and selected calendars and task lists and opens a
 * client and a change view where one is needed. Signals from these objects set flags in a shared
 * State and call the change handler; the flags are acted on by the next query. Calls to the server
 * are synchronous, so a query can block its caller.
 */
#include "platform/linux/EdsCalendarStore.h"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <tuple>

#include "core/calendar/CalendarRules.h"
#include "core/calendar/MeetingLinks.h"
#include "platform/linux/EdsRegistry.h"
#include "platform/linux/EdsSupport.h"
#include "platform/linux/ICalendarItems.h"

namespace brimlet {

namespace {

// A connection that failed is tried again after this long, not on every query.
constexpr double retrySeconds = 10;
// How long a connection waits for a remote calendar to come online.
constexpr guint32 connectSeconds = 5;

// "#rrggbb"; none for anything else.
std::optional<std::string> normalizedColor(const char* text) {
    // "#3584E4" becomes "#3584e4"; "#fff", a colour name and null give nothing, and callers then
    // use their default colour.
    if (!text || std::strlen(text) != 7 || text[0] != '#') return std::nullopt;
    std::string out = "#";
    for (size_t i = 1; i < 7; ++i) {
        // isxdigit and tolower are undefined for negative values, which a plain char above 127 can
        // be.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c)) return std::nullopt;
        out.push_back(static_cast<char>(std::tolower(c)));
    }
    return out;
}

// The result is borrowed from the component and is valid only as long as the component lives.
icalcomponent* native(ICalComponent* component) {
    return static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(component)));
}

// A DATE or floating time is local; a time with a zone is in that zone.
Date instant(ICalTime* time, ICalTimezone* local) {
    ICalTimezone* zone = i_cal_time_is_date(time) ? nullptr : i_cal_time_get_timezone(time);
    return Date::fromSecondsSince1970(static_cast<double>(i_cal_time_as_timet_with_zone(time, zone ? zone : local)));
}

// A cancelled to-do counts as done too, and so does one that carries a completion date without a
// matching status.
bool isDone(icalcomponent* todo) {
    icalproperty_status status = icalcomponent_get_status(todo);
    if (status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_CANCELLED) return true;
    return icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY) != nullptr;
}

// `data` is the heap-allocated shared_ptr that connectSignal() attached to this one handler.
void onChange(gpointer data) {
    (*static_cast<std::shared_ptr<EdsCalendarStore::State>*>(data))->notify();
}
void onViewChange(ECalClientView*, gpointer, gpointer data) {
    onChange(data);
}
void onRegistryChange(ESourceRegistry*, ESource*, gpointer data) {
    onChange(data);
}
void onDied(EClient*, gpointer data) {
    auto& state = *static_cast<std::shared_ptr<EdsCalendarStore::State>*>(data);
    // Set before notify(), so that a query made in response to the change already finds the flag
    // and has connect() drop the dead clients.
    state->died = true;
    state->notify();
}
// GLib calls this when it releases the handler's closure, which ends that handler's share in the
// state.
void freeState(gpointer data, GClosure*) {
    delete static_cast<std::shared_ptr<EdsCalendarStore::State>*>(data);
}

// Every handler holds the state, so a signal dispatched while the store goes
// away still finds it.
unsigned long connectSignal(gpointer instance, const char* name, GCallback callback,
                            const std::shared_ptr<EdsCalendarStore::State>& state) {
    return g_signal_connect_data(instance, name, callback, new std::shared_ptr<EdsCalendarStore::State>(state),
                                 freeState, GConnectFlags(0));
}

}  // namespace

// The flag is set before the handler runs, so a query made from the handler sees the change. The
// handler is copied under the lock but called outside it: one that calls setChangeHandler() would
// otherwise lock the same mutex twice.
void EdsCalendarStore::State::notify() {
    changed = true;
    std::function<void()> copy;
    {
        std::lock_guard lock(mutex);
        copy = handler;
    }
    if (copy) copy();
}

// One calendar or task list, its client, and the view that reports its changes.
struct EdsCalendarStore::Source {
    // Also the key in sources_ and the first part of a reminder's id.
    std::string uid;
    std::string name;
    std::optional<std::string> color;
    bool isTaskList = false;
    // Null until a connection succeeds; refreshSources() tries again for entries without one, and
    // the queries for items pass them over.
    ECalClient* client = nullptr;
    // Stays null when the view can't be made. The calendar can still be read then, but nothing
    // reports its changes.
    ECalClientView* view = nullptr;
    std::vector<unsigned long> clientSignals;
    std::vector<unsigned long> viewSignals;

    // Handlers are disconnected before the view is stopped and released, so none of them runs for
    // an object on its way out. The view goes before the client it came from.
    ~Source() {
        if (view) {
            for (unsigned long id : viewSignals) g_signal_handler_disconnect(view, id);
            // There is nobody to report a failed stop to, but the error object still has to be
            // freed.
            GError* ignored = nullptr;
            e_cal_client_view_stop(view, &ignored);
            g_clear_error(&ignored);
            g_object_unref(view);
        }
        if (client) {
            for (unsigned long id : clientSignals) g_signal_handler_disconnect(client, id);
            g_object_unref(client);
        }
    }
};

bool EdsCalendarStore::registryIsRunning() {
    return EdsRegistry::isRunning();
}

EdsCalendarStore::EdsCalendarStore() = default;

EdsCalendarStore::~EdsCalendarStore() {
    // The handler is cleared first, so a signal that arrives while drop() takes things apart finds
    // nothing to call.
    setChangeHandler({});
    drop();
}

void EdsCalendarStore::setChangeHandler(std::function<void()> handler) {
    std::lock_guard lock(state_->mutex);
    state_->handler = std::move(handler);
}

// Also right when nothing is connected, so it can be called repeatedly. Destroying the sources
// closes their views and clients.
void EdsCalendarStore::drop() {
    sources_.clear();
    if (registry_) {
        // Unreferencing frees the registry only if nobody else holds it, so the handlers have to
        // be removed explicitly.
        for (unsigned long id : registrySignals_) g_signal_handler_disconnect(registry_, id);
        registrySignals_.clear();
        g_object_unref(registry_);
        registry_ = nullptr;
    }
}

bool EdsCalendarStore::connect() {
    // exchange reads and clears the flag in one step, so one death leads to one drop.
    if (state_->died.exchange(false)) drop();  // a dead factory's clients never answer again
    if (registry_) return true;
    auto now = std::chrono::steady_clock::now();
    // After a failure at second 0, calls up to second 10 return false without asking the server.
    // The steady clock keeps this pause right when the system time is changed, and attempted_ lets
    // the very first call through.
    if (attempted_ && std::chrono::duration<double>(now - lastAttempt_).count() < retrySeconds) return false;
    // Noted before the attempt, so both ways of failing below start the pause.
    attempted_ = true;
    lastAttempt_ = now;
    ErrorRef error;
    MainLoopContextScope signalsOnTheMainLoop;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error.error);
    if (!registry) return false;
    registry_ = registry;
    // A registry object is made even when nobody owns its name (nothing to
    // start it): that is not an empty set of calendars.
    if (!registryIsRunning()) {
        drop();
        return false;
    }
    for (const char* name : {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"})
        registrySignals_.push_back(connectSignal(registry, name, G_CALLBACK(onRegistryChange), state_));
    // No signal announces the calendars that already exist; the flag makes the next
    // refreshSources() list them.
    state_->changed = true;
    return true;
}

bool EdsCalendarStore::isReadable() {
    if (!connect()) return false;
    if (!registryIsRunning()) {  // gone since: asked again after a while
        drop();
        // The last attempt may be long past, so the pause starts anew from the moment the loss is
        // noticed.
        lastAttempt_ = std::chrono::steady_clock::now();
        return false;
    }
    refreshSources();
    return registry_ != nullptr;
}

// Does nothing unless a change was announced. The flag is cleared before the calendars are listed,
// so a change that arrives meanwhile sets it again and is picked up by the next query.
void EdsCalendarStore::refreshSources() {
    if (!registry_ || !state_->changed.exchange(false)) return;
    auto* registry = static_cast<ESourceRegistry*>(registry_);
    std::map<std::string, std::unique_ptr<Source>> next;
    for (bool tasks : {false, true}) {
        const char* extension = tasks ? E_SOURCE_EXTENSION_TASK_LIST : E_SOURCE_EXTENSION_CALENDAR;
        GList* list = e_source_registry_list_enabled(registry, extension);
        for (GList* it = list; it; it = it->next) {
            auto* source = static_cast<ESource*>(it->data);
            auto* selectable = E_SOURCE_SELECTABLE(e_source_get_extension(source, extension));
            // Enabled calendars that the user has unticked are left out.
            if (!e_source_selectable_get_selected(selectable)) continue;
            std::string uid = e_source_get_uid(source);
            std::unique_ptr<Source> entry;
            if (auto known = sources_.find(uid); known != sources_.end() && known->second->isTaskList == tasks)
                entry = std::move(known->second);
            else
                entry = std::make_unique<Source>();
            entry->uid = uid;
            const char* name = e_source_get_display_name(source);
            entry->name = name ? name : "";
            // The colour is a copy that has to be freed here; it may be null, which
            // normalizedColor() accepts.
            gchar* color = e_source_selectable_dup_color(selectable);
            entry->color = normalizedColor(color);
            g_free(color);
            entry->isTaskList = tasks;
            next[uid] = std::move(entry);
        }
        // The list holds a reference to each source, so both the references and the list are
        // released.
        g_list_free_full(list, g_object_unref);
    }
    // Entries not carried over are destroyed here, which closes the views and clients of calendars
    // that are gone or deselected.
    sources_ = std::move(next);
    for (auto& [uid, source] : sources_) {
        if (source->client) continue;
        GObjectRef<ESource> esource(e_source_registry_ref_source(registry, uid.c_str()));
        // The source may have been removed since it was listed.
        if (!esource.p) continue;
        ErrorRef error;
        MainLoopContextScope signalsOnTheMainLoop;
        EClient* client = e_cal_client_connect_sync(
            esource.p, source->isTaskList ? E_CAL_CLIENT_SOURCE_TYPE_TASKS : E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
            connectSeconds, nullptr, &error.error);
        if (!client) {
            state_->changed = true;  // tried again on the next query
            continue;
        }
        source->client = E_CAL_CLIENT(client);
        source->clientSignals.push_back(connectSignal(client, "backend-died", G_CALLBACK(onDied), state_));
        ECalClientView* view = nullptr;
        ErrorRef viewError;
        // "#t" is the query that matches every object, so the view reports changes to any of them.
        if (e_cal_client_get_view_sync(source->client, "#t", &view, nullptr, &viewError.error) && view) {
            source->view = view;
            for (const char* name : {"objects-added", "objects-modified", "objects-removed"})
                source->viewSignals.push_back(connectSignal(view, name, G_CALLBACK(onViewChange), state_));
            ErrorRef flagsError;
            // By default a view first reports all existing objects as added. Turning that off
            // keeps the mere start of a view from counting as a change.
            e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, &flagsError.error);
            ErrorRef startError;
            e_cal_client_view_start(view, &startError.error);
        }
    }
}

// Calendars come before task lists, since false sorts before true, and each group is in name
// order. A calendar whose client could not be opened is listed as well.
std::vector<CalendarStore::Collection> EdsCalendarStore::collections() {
    std::vector<Collection> out;
    if (!connect()) return out;
    refreshSources();
    for (const auto& [uid, source] : sources_) out.push_back({source->name, source->color, source->isTaskList});
    std::sort(out.begin(), out.end(), [](const Collection& a, const Collection& b) {
        return std::tie(a.holdsReminders, a.name) < std::tie(b.holdsReminders, b.name);
    });
    return out;
}

namespace {

// Carries what the callback needs through its untyped data pointer. The pointers are borrowed and
// only have to last for the one synchronous call.
struct InstanceContext {
    std::vector<CalendarEvent>* out;
    const EdsCalendarStore::Source* source;
    ICalTimezone* local;
    std::string sourceUID;
};

// Called once for each occurrence. Returning TRUE asks for the next one, so a cancelled occurrence
// is skipped without ending the run.
gboolean collectInstance(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                         GError**) {
    auto& context = *static_cast<InstanceContext*>(data);
    icalcomponent* c = native(component);
    if (icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED) return TRUE;
    CalendarEvent event;
    event.start = instant(start, context.local);
    // An event without an end, or with one before its start, gets a length of zero, so the range
    // check and sorting never see a negative one.
    event.end = end ? instant(end, context.local) : event.start;
    if (event.end < event.start) event.end = event.start;
    event.isAllDay = i_cal_time_is_date(start);
    // Occurrences of a repeating event share a uid, so the start is part of the id; the calendar's
    // uid keeps apart copies of one event in two calendars.
    event.id = CalendarEvent::makeID(context.sourceUID + "/" + ICalendarItems::uid(c), event.start);
    event.title = ICalendarItems::text(c, ICAL_SUMMARY_PROPERTY).value_or("Untitled");
    event.color = context.source->color.value_or(std::string(CalendarEvent::defaultColor));
    event.location = ICalendarItems::text(c, ICAL_LOCATION_PROPERTY);
    event.joinURL = MeetingLinks::joinURL(ICalendarItems::text(c, ICAL_URL_PROPERTY), event.location,
                                          ICalendarItems::text(c, ICAL_DESCRIPTION_PROPERTY));
    event.calendarName = context.source->name;
    context.out->push_back(std::move(event));
    return TRUE;
}

// A zone name that libical doesn't know falls back to UTC, so the result can be used without a
// null check.
ICalTimezone* zoneOf(const Calendar& calendar) {
    ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(calendar.timeZoneID().c_str());
    return zone ? zone : i_cal_timezone_get_utc_timezone();
}

}  // namespace

// Collects the occurrences that overlap the range. For 9:00 to 10:00, an event from 8:00 to 9:00
// is dropped and one from 8:30 to 9:30 kept. An event of zero length at 9:00 is kept because it
// starts in the range, and one that starts at 10:00 is dropped.
std::vector<CalendarEvent> EdsCalendarStore::events(Date from, Date to, const Calendar& calendar) {
    std::vector<CalendarEvent> out;
    if (!connect()) return out;
    refreshSources();
    ICalTimezone* local = zoneOf(calendar);
    for (const auto& [uid, source] : sources_) {
        if (source->isTaskList || !source->client) continue;
        // Times without a zone are expanded in the client's default zone, which therefore has to
        // be the same one collectInstance() converts with.
        e_cal_client_set_default_timezone(source->client, local);
        InstanceContext context{&out, source.get(), local, uid};
        // The callback has run for all occurrences when this returns, so the context can live on
        // the stack. A calendar that fails doesn't keep the others from being read.
        e_cal_client_generate_instances_sync(source->client, static_cast<time_t>(from.secondsSince1970()),
                                             static_cast<time_t>(to.secondsSince1970()), nullptr, collectInstance,
                                             &context);
    }
    // Occurrences that only touch the range's start are not in it.
    std::erase_if(out, [&](const CalendarEvent& e) { return !(e.start < to && (from < e.end || e.start >= from)); });
    CalendarRules::sortEvents(out);
    return out;
}

// Returns open to-dos due before the given time, leaving out the list whose uid is `hiddenList`.
// To-dos without a due date are left out, as is one due exactly at `dueBefore`.
std::vector<ReminderItem> EdsCalendarStore::reminders(Date dueBefore, const std::optional<std::string>& hiddenList,
                                                      const Calendar& calendar) {
    std::vector<ReminderItem> out;
    if (!connect()) return out;
    refreshSources();
    for (const auto& [uid, source] : sources_) {
        if (!source->isTaskList || !source->client || (hiddenList && uid == *hiddenList)) continue;
        GSList* components = nullptr;
        ErrorRef error;
        // A list that can't be read is passed over, and the others are still returned.
        if (!e_cal_client_get_object_list_as_comps_sync(source->client, "#t", &components, nullptr, &error.error))
            continue;
        for (GSList* it = components; it; it = it->next) {
            auto* component = static_cast<ECalComponent*>(it->data);
            // Passes over separately stored occurrences of a repeating to-do, so the series
            // appears only through its main entry.
            if (e_cal_component_is_instance(component)) continue;
            icalcomponent* todo = native(e_cal_component_get_icalcomponent(component));
            if (!todo || icalcomponent_isa(todo) != ICAL_VTODO_COMPONENT || isDone(todo)) continue;
            auto due = ICalendarItems::instant(todo, ICAL_DUE_PROPERTY, calendar);
            if (!due || *due >= dueBefore) continue;
            ReminderItem item;
            // complete() takes this form apart again, so the two have to change together.
            item.id = uid + "/" + ICalendarItems::uid(todo);
            // A to-do with no summary at all is called "Reminder"; one whose summary yields no
            // text keeps an empty title.
            item.title = icalcomponent_get_first_property(todo, ICAL_SUMMARY_PROPERTY)
                             ? ICalendarItems::text(todo, ICAL_SUMMARY_PROPERTY).value_or("")
                             : "Reminder";
            item.due = due;
            item.color = source->color.value_or(std::string(ReminderItem::defaultColor));
            item.listName = source->name;
            out.push_back(std::move(item));
        }
        // Frees the components together with the native pointers borrowed from them, which is why
        // each item holds copies of its own.
        g_slist_free_full(components, g_object_unref);
    }
    CalendarRules::sortReminders(out);
    return out;
}

// Checks everything that can rule the change out before the item is touched: the list, the item,
// repetition and write access. The result tells an item that no longer exists from a failure that
// may pass.
CalendarStore::Completion EdsCalendarStore::complete(const std::string& reminderID, Date now) {
    if (!connect()) return Completion::failed;
    refreshSources();
    // The id is "<list uid>/<item uid>": the list must be one of ours; the
    // item's uid goes to EDS as data, never as a path.
    auto slash = reminderID.find('/');
    // Split at the first slash, so an item's uid may hold slashes itself: "work/a/b" is item "a/b"
    // in list "work".
    if (slash == std::string::npos) return Completion::notFound;
    auto found = sources_.find(reminderID.substr(0, slash));
    if (found == sources_.end() || !found->second->isTaskList || !found->second->client) return Completion::notFound;
    ECalClient* client = found->second->client;
    std::string itemUID = reminderID.substr(slash + 1);
    ICalComponent* component = nullptr;
    ErrorRef error;
    // Without a recurrence id the call asks for the main object, so a repeating to-do arrives with
    // its rule and is recognised below.
    if (!e_cal_client_get_object_sync(client, itemUID.c_str(), nullptr, &component, nullptr, &error.error) ||
        !component)
        return g_error_matches(error.error, E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_NOT_FOUND)
                   ? Completion::notFound
                   : Completion::failed;
    GObjectRef<ICalComponent> held(component);
    icalcomponent* todo = native(component);
    // Completing one occurrence of a repeating to-do is not completing the series.
    if (icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY)) return Completion::recurring;
    if (e_client_is_readonly(E_CLIENT(client))) return Completion::failed;

    ICalendarItems::markCompleted(todo, now);
    ErrorRef writeError;
    // The item may have been deleted since it was read, so a missing object is told apart here as
    // well.
    if (!e_cal_client_modify_object_sync(client, component, E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                         &writeError.error))
        return g_error_matches(writeError.error, E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_NOT_FOUND)
                   ? Completion::notFound
                   : Completion::failed;
    return Completion::completed;
}

}  // namespace brimlet
