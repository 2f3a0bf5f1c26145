#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <vector>

namespace brimlet::test {

// org.freedesktop.login1's Manager on the system bus, on a connection of its
// own: records every Inhibit and can tell whether the descriptor it handed
// out was closed again; sends PrepareForSleep on request.
class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    FakeLogind();
    ~FakeLogind() override;
    bool isRegistered() const { return registered_; }

    struct Inhibitor {
        QString what, who, why, mode;
        int peerEnd = -1;  // our end of the pipe; hung up once the client closes its end
    };
    std::vector<Inhibitor> inhibitors;
    bool refuse = false;
    int answerDelayMilliseconds = 0;  // a logind that answers late

    // Whether inhibitor `index`'s descriptor is still held by someone.
    bool isHeld(size_t index) const;
    void sendPrepareForSleep(bool sleeping);

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);

Q_SIGNALS:
    void PrepareForSleep(bool sleeping);

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

}  // namespace brimlet::test
