#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <map>
#include <vector>

namespace brimlet::test {

// Where a fake screen saver answers.
struct ScreenSaverService {
    QString name = QStringLiteral("org.freedesktop.ScreenSaver");
    QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
    QString interface = QStringLiteral("org.freedesktop.ScreenSaver");
    bool portal = false;
};

// A screen saver's Inhibit/UnInhibit on the session bus, on a connection of
// its own, recording every inhibit: org.freedesktop.ScreenSaver by default,
// or a desktop's own name, or the desktop portal's Inhibit (whose holds end
// when their request object is closed). It can answer late.
class FakeScreenSaver : public QDBusVirtualObject {
    Q_OBJECT
public:
    using Service = ScreenSaverService;
    static Service xfce();
    static Service mate();
    static Service portal();

    explicit FakeScreenSaver(Service service = {}, int answerDelayMilliseconds = 0);
    ~FakeScreenSaver() override;
    bool isRegistered() const { return registered_; }

    struct Inhibit {
        QString application;
        QString reason;
    };
    std::map<uint, Inhibit> active;  // by cookie (the portal: by request number)
    std::vector<uint> uninhibited;
    int inhibitCalls = 0;
    bool refuse = false;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void answer(const QDBusMessage& call);

    Service service_;
    int delay_;
    QString connectionName_;  // before bus_, which is made under it
    QDBusConnection bus_;
    bool registered_ = false;
    uint nextCookie_ = 100;
};

}  // namespace brimlet::test
