#pragma once

#include <QObject>
#include <chrono>
#include <memory>

#include "platform/ReminderStore.h"

namespace brimlet {

// The task lists of Evolution Data Server as reminders lists. A list's id is
// its source's uid, a reminder's id its UID. The registry's sources are read
// on the main thread (it keeps them cached there); clients, their views and
// every read and write of items run on the vdir thread, where libical is
// used. A commit checks each item it touches against the last fetch before
// writing anything, and takes back what it wrote when a later write fails.
// A list EDS reports read-only is offered as one and never written.
class EdsReminderStore final : public QObject, public ReminderStore {
    Q_OBJECT
public:
    explicit EdsReminderStore(QObject* parent = nullptr);
    ~EdsReminderStore() override;

    bool isAvailable() const override;
    std::expected<std::vector<ReminderList>, std::string> lists() const override;
    std::expected<ReminderList, std::string> createList(std::string_view title, std::string_view color) override;
    void fetch(const std::string& listID, const Calendar& calendar, std::function<void(FetchResult)> done) override;
    void commit(const std::string& listID, std::vector<ReminderWrite> writes, std::vector<std::string> deletes,
                const Calendar& calendar, Date now, std::function<void(CommitResult)> done) override;

    struct Backend;

private:
    bool connectRegistry() const;
    void dropRegistry() const;

    std::shared_ptr<Backend> backend_;
    mutable void* registry_ = nullptr;  // ESourceRegistry, made and read on the main thread
    mutable std::vector<unsigned long> registrySignals_;
    mutable std::chrono::steady_clock::time_point lastAttempt_{};
    mutable bool attempted_ = false;
};

}  // namespace brimlet
