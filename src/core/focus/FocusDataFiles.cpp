// The typed loads and saves of the two focus files in the data folder.
#include "core/focus/FocusSession.h"
#include "core/focus/FocusStatus.h"
#include "core/storage/BrimletDataStore.h"

namespace brimlet {

std::vector<FocusSession> BrimletDataStore::loadFocusSessions() const {
    // A load that yields no value becomes an empty list, so a caller cannot tell it from a stored
    // list without sessions.
    return files_.load<std::vector<FocusSession>>(BrimletFile::focusSessions).value_or(std::vector<FocusSession>{});
}

std::expected<void, BrimletDataStore::Error> BrimletDataStore::saveFocusSessions(
    const std::vector<FocusSession>& sessions) const {
    return files_.save(sessions, BrimletFile::focusSessions);
}

std::expected<bool, BrimletDataStore::Error> BrimletDataStore::changeFocusSessions(
    const Edit<std::vector<FocusSession>>& edit) const {
    return files_.change<std::vector<FocusSession>>(BrimletFile::focusSessions, edit);
}

std::expected<void, BrimletDataStore::Error> BrimletDataStore::appendFocusSession(const FocusSession& session) const {
    // The duplicate check and the append happen inside one edit. It returns false with the list
    // untouched when the id is already there, so a session finished twice, which
    // FocusTimerEngine::sessionID gives the same id, stays a single entry.
    auto changed = changeFocusSessions([&](std::vector<FocusSession>& sessions) {
        for (const auto& existing : sessions)
            if (existing.id == session.id) return false;
        sessions.push_back(session);
        return true;
    });
    // The bool of a successful change is dropped: a duplicate counts as success, and only an error
    // reaches the caller.
    if (!changed) return std::unexpected(changed.error());
    return {};
}

std::optional<FocusStatus> BrimletDataStore::loadFocusStatus() const {
    return files_.load<FocusStatus>(BrimletFile::focusStatus);
}

std::expected<void, BrimletDataStore::Error> BrimletDataStore::saveFocusStatus(const FocusStatus& status) const {
    return files_.save(status, BrimletFile::focusStatus);
}

}  // namespace brimlet
