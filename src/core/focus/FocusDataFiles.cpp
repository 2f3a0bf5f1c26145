// The typed loads and saves of the two focus files in the data folder.
#include "core/focus/FocusSession.h"
#include "core/focus/FocusStatus.h"
#include "core/storage/BrimletDataStore.h"

namespace brimlet {

std::vector<FocusSession> BrimletDataStore::loadFocusSessions() const {
    return files_.load<std::vector<FocusSession>>(BrimletFile::focusSessions).value_or(std::vector<FocusSession>{});
}

std::expected<void, BrimletDataStore::Error> BrimletDataStore::saveFocusSessions(
    const std::vector<FocusSession>& sessions) const {
    return files_.save(sessions, BrimletFile::focusSessions);
}

std::expected<void, BrimletDataStore::Error> BrimletDataStore::appendFocusSession(const FocusSession& session) const {
    auto sessions = loadFocusSessions();
    for (const auto& existing : sessions)
        if (existing.id == session.id) return {};
    sessions.push_back(session);
    return saveFocusSessions(sessions);
}

std::optional<FocusStatus> BrimletDataStore::loadFocusStatus() const {
    return files_.load<FocusStatus>(BrimletFile::focusStatus);
}

std::expected<void, BrimletDataStore::Error> BrimletDataStore::saveFocusStatus(const FocusStatus& status) const {
    return files_.save(status, BrimletFile::focusStatus);
}

}  // namespace brimlet
