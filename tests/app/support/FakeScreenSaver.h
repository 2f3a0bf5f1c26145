#pragma once

#include <QDBusConnection>
#include <QObject>
#include <map>
#include <vector>

namespace brimlet::test {

// org.freedesktop.ScreenSaver on the session bus, on a connection of its own,
// recording every inhibit.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    FakeScreenSaver();
    ~FakeScreenSaver() override;
    bool isRegistered() const { return registered_; }

    struct Inhibit {
        QString application;
        QString reason;
    };
    std::map<uint, Inhibit> active;  // by cookie
    std::vector<uint> uninhibited;
    int inhibitCalls = 0;

public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason);
    void UnInhibit(uint cookie);

private:
    QDBusConnection bus_;
    bool registered_ = false;
    uint nextCookie_ = 100;
};

}  // namespace brimlet::test
