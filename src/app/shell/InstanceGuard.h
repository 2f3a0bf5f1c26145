#pragma once

#include <QObject>
#include <functional>
#include <future>

namespace brimlet {

// One running application per user: the instance that holds the session
// bus name app.brimletbrimlet. A later launch asks that instance to reopen.
class InstanceGuard : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.brimletbrimlet.Application")
public:
    static constexpr const char* busName = "app.brimletbrimlet";
    static constexpr const char* objectPath = "/app/brimletbrimlet/Application";

    explicit InstanceGuard(QObject* parent = nullptr);
    ~InstanceGuard() override;

    enum class Claim { claimed, heldElsewhere, noBus };
    // Takes the name and serves Reopen; without a session bus the application
    // runs unguarded.
    Claim claim();
    // The same on a helper thread started before the guard exists: it
    // connects to the bus at once (the connection and the request are round
    // trips, which the start spends starting Qt and building its services)
    // and asks for the name once handed the guard. beginClaim makes its
    // answer this guard's; claimed() waits for it.
    static std::future<Claim> claimAhead(std::future<InstanceGuard*> guard);
    void beginClaim(std::future<Claim> ahead);
    Claim claimed();
    // From a second launch: asks the running instance to reopen. Returns
    // whether it answered.
    static bool askRunningInstanceToReopen();

    std::function<void()> onReopen;

public Q_SLOTS:
    Q_SCRIPTABLE void Reopen();

private:
    bool claimed_ = false;
    std::future<Claim> pending_;
};

}  // namespace brimlet
