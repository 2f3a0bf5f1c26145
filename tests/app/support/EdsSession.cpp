/*
 * Starts a private session bus, opens an Evolution Data Server registry on it and offers blocking
 * helpers to create sources, connect clients and read tasks back. The constructor stops at the
 * first step that fails, leaving registry_ null and a reason in failure_, so running() must be
 * checked before any helper that uses the registry. Failures inside most helpers are recorded as
 * non-fatal test expectations, and the code carries on with an empty or null result. Sources,
 * clients and components are returned with a reference the caller has to release.
 */
#include "support/EdsSession.h"

#include <gtest/gtest.h>

#include <QTest>
#include <csignal>

namespace brimlet::test {

namespace {

// Copies the message out, so it must run before g_clear_error frees the error. A null error gives
// an empty string.
std::string text(GError* error) {
    return error && error->message ? error->message : "";
}

}  // namespace

// These four members are declared before bus_, so they are also destroyed after it: the variables
// stay in place for as long as the bus runs.
EdsSession::EdsSession(const std::filesystem::path& home)
    : home_("HOME", home.string()),
      config_("XDG_CONFIG_HOME", (home / "config").string()),
      data_("XDG_DATA_HOME", (home / "share").string()),
      cache_("XDG_CACHE_HOME", (home / "cache").string()) {
    if (!std::filesystem::exists("/usr/libexec/evolution-source-registry")) {
        failure_ = "evolution-data-server is not installed (scripts/setup)";
        return;
    }
    bus_.emplace();
    if (!bus_->running()) {
        failure_ = "no dbus-daemon";
        return;
    }
    GError* error = nullptr;
    // The bus goes before the process does: its loss must not end the test.
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection) {
        failure_ = text(error);
        g_clear_error(&error);
        return;
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    g_object_unref(connection);
    // As the last step, this makes a non-null registry_ proof that every earlier one succeeded.
    registry_ = e_source_registry_new_sync(nullptr, &error);
    if (!registry_) failure_ = text(error);
    g_clear_error(&error);
}

EdsSession::~EdsSession() {
    // Members are destroyed only after this body, so SIGTERM is already ignored when bus_ goes.
    // Nothing here restores the handler, so it stays ignored for the rest of the process.
    if (registry_) g_object_unref(registry_);
    // EDS's connections end the process (SIGTERM) when their bus goes away,
    // which it does next, after the test's results are in.
    std::signal(SIGTERM, SIG_IGN);
}

ESource* EdsSession::addSource(const std::string& name, const char* extension, const char* color,
                               const std::optional<std::filesystem::path>& readOnlyFile) {
    GError* error = nullptr;
    ESource* source = e_source_new(nullptr, nullptr, &error);
    e_source_set_parent(source, "local-stub");
    e_source_set_display_name(source, name.c_str());
    // Asking for an extension creates it when the source has none, so these calls fill in a source
    // that exists only in memory until the commit below. `extension` must name a type that is both
    // a backend and selectable, as calendars and task lists are; the two casts depend on it.
    auto* backend = E_SOURCE_BACKEND(e_source_get_extension(source, extension));
    e_source_backend_set_backend_name(backend, "local");
    e_source_selectable_set_color(E_SOURCE_SELECTABLE(backend), color);
    if (readOnlyFile) {
        auto* local = E_SOURCE_LOCAL(e_source_get_extension(source, E_SOURCE_EXTENSION_LOCAL_BACKEND));
        GFile* file = g_file_new_for_path(readOnlyFile->c_str());
        e_source_local_set_custom_file(local, file);
        e_source_local_set_writable(local, FALSE);
        // The extension holds its own reference to the file, so ours can go.
        g_object_unref(file);
    }
    EXPECT_TRUE(e_source_registry_commit_source_sync(registry_, source, nullptr, &error)) << text(error);
    g_clear_error(&error);
    // The registry lists it once its own signal came back.
    std::string uid = e_source_get_uid(source);
    // qWaitFor keeps processing events between checks, where a plain sleep would block this
    // thread. It gives up after 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Each successful lookup returns a new reference, which is dropped at once; afterwards
            // the pointer is only compared with null.
            ESource* known = e_source_registry_ref_source(registry_, uid.c_str());
            if (known) g_object_unref(known);
            return known != nullptr;
        },
        20000));
    return source;
}

ECalClient* EdsSession::connect(ESource* source, ECalClientSourceType type) {
    GError* error = nullptr;
    // The 10 is the number of seconds the call may wait for the backend to report itself
    // connected.
    EClient* client = e_cal_client_connect_sync(source, type, 10, nullptr, &error);
    EXPECT_NE(client, nullptr) << text(error);
    g_clear_error(&error);
    return client ? E_CAL_CLIENT(client) : nullptr;
}

ECalClient* EdsSession::connectTasks(const std::string& sourceUID) {
    ESource* source = e_source_registry_ref_source(registry_, sourceUID.c_str());
    EXPECT_NE(source, nullptr) << sourceUID;
    if (!source) return nullptr;
    ECalClient* client = connect(source, E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    // The client keeps its own reference to the source, so this one is no longer needed.
    g_object_unref(source);
    return client;
}

std::string EdsSession::create(ECalClient* client, const std::string& ics) {
    GError* error = nullptr;
    ICalComponent* component = i_cal_component_new_from_string(ics.c_str());
    EXPECT_NE(component, nullptr);
    gchar* uid = nullptr;
    EXPECT_TRUE(e_cal_client_create_object_sync(client, component, E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, &error))
        << text(error);
    g_clear_error(&error);
    g_object_unref(component);
    // The UID comes from the server's answer, not from `ics`. It is empty when the creation
    // failed, and the C string is freed once copied.
    std::string out = uid ? uid : "";
    g_free(uid);
    return out;
}

// Unlike create, a lookup that fails is not a test failure: the error is dropped and null
// returned, so a test can also use this to check that an item is gone.
ICalComponent* EdsSession::fetch(ECalClient* client, const std::string& uid) {
    ICalComponent* component = nullptr;
    GError* error = nullptr;
    e_cal_client_get_object_sync(client, uid.c_str(), nullptr, &component, nullptr, &error);
    g_clear_error(&error);
    return component;
}

std::vector<std::string> EdsSession::todos(ECalClient* client) {
    std::vector<std::string> out;
    GSList* components = nullptr;
    GError* error = nullptr;
    // "#t" is the query expression for true, which matches every object.
    EXPECT_TRUE(e_cal_client_get_object_list_sync(client, "#t", &components, nullptr, &error)) << text(error);
    g_clear_error(&error);
    for (GSList* it = components; it; it = it->next) {
        auto* component = static_cast<ICalComponent*>(it->data);
        if (i_cal_component_isa(component) != I_CAL_VTODO_COMPONENT) continue;
        // A RECURRENCE-ID marks a single changed occurrence of a series. The property comes with a
        // reference of its own, released before the item is skipped.
        ICalProperty* recurrence = i_cal_component_get_first_property(component, I_CAL_RECURRENCEID_PROPERTY);
        if (recurrence) {
            g_object_unref(recurrence);
            continue;
        }
        gchar* ics = i_cal_component_as_ical_string(component);
        out.emplace_back(ics ? ics : "");
        g_free(ics);
    }
    // Frees the list and every component in it, including those skipped above.
    g_slist_free_full(components, g_object_unref);
    return out;
}

std::vector<std::string> EdsSession::taskLists(const std::string& title) {
    std::vector<std::string> out;
    GList* sources = e_source_registry_list_enabled(registry_, E_SOURCE_EXTENSION_TASK_LIST);
    for (GList* it = sources; it; it = it->next) {
        auto* source = static_cast<ESource*>(it->data);
        const char* name = e_source_get_display_name(source);
        // Titles are compared exactly and need not be unique: two lists with the same title give
        // two uids.
        if (name && title == name) out.emplace_back(e_source_get_uid(source));
    }
    g_list_free_full(sources, g_object_unref);
    return out;
}

}  // namespace brimlet::test
