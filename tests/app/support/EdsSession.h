#pragma once

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace brimlet::test {

// A real Evolution Data Server on a session bus of the test's own, whose
// registry and factories are started by D-Bus activation with the home and
// XDG folders under `home`, so the user's accounts are never touched. The
// environment is set before the bus starts: the activated daemons inherit it.
class EdsSession {
public:
    explicit EdsSession(const std::filesystem::path& home);
    ~EdsSession();

    // Whether the registry answered (false when EDS is not installed).
    bool running() const { return registry_ != nullptr; }
    const std::string& failure() const { return failure_; }
    const std::string& busAddress() const { return bus_->address(); }
    ESourceRegistry* registry() const { return registry_; }

    // A local calendar or task list, committed and listed by the registry.
    // A read-only one keeps its items in `file`, which EDS will not write.
    ESource* addSource(const std::string& name, const char* extension, const char* color,
                       const std::optional<std::filesystem::path>& readOnlyFile = std::nullopt);
    ECalClient* connect(ESource* source, ECalClientSourceType type);
    ECalClient* connectTasks(const std::string& sourceUID);
    // Creates the item; its UID.
    std::string create(ECalClient* client, const std::string& ics);
    // The item (the series for a repeating one), or none.
    ICalComponent* fetch(ECalClient* client, const std::string& uid);
    // Every VTODO of the list that is not a changed occurrence, as text.
    std::vector<std::string> todos(ECalClient* client);
    // The uids of the enabled task lists titled `title`.
    std::vector<std::string> taskLists(const std::string& title);

private:
    ScopedEnv home_, config_, data_, cache_;
    std::optional<PrivateSessionBus> bus_;
    ESourceRegistry* registry_ = nullptr;
    std::string failure_;
};

}  // namespace brimlet::test
