#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QVariantMap>

namespace brimlet::test {

// UPower on the system bus, on a connection of its own: OnBattery on the
// manager and the DisplayDevice's properties, as plain fields.
class FakeUPower : public QDBusVirtualObject {
    Q_OBJECT
public:
    FakeUPower();
    ~FakeUPower() override;
    bool isRegistered() const { return registered_; }

    bool onBattery = true;
    QVariantMap device{{"Type", 2u},
                       {"IsPresent", true},
                       {"PowerSupply", true},
                       {"Percentage", 57.0},
                       {"State", 2u},
                       {"TimeToEmpty", qlonglong(7200)},
                       {"TimeToFull", qlonglong(0)}};
    int reads = 0;

    // Signals a change of the device's properties.
    void announce();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

}  // namespace brimlet::test
