#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <optional>
#include <vector>

namespace brimlet::test {

// GeoClue 2's manager, one client and its location on a bus of the test's
// own (the private system bus by default), on a connection of its own. It
// records what each Start was asked for and answers as told: with a
// location, a refusal (as its agent gives one), or silence.
class FakeGeoClue : public QDBusVirtualObject {
    Q_OBJECT
public:
    enum class Answer { locate, refuse, silent };

    // `busAddress`: a bus to register on instead of the system bus.
    explicit FakeGeoClue(std::optional<QString> busAddress = std::nullopt);
    ~FakeGeoClue() override;
    bool isRegistered() const { return registered_; }

    Answer answer = Answer::locate;
    // Porto, as a city-level source (GeoIP, say) finds it.
    double latitude = 41.1496;
    double longitude = -8.6110;
    double accuracyMeters = 15000;

    // The client's properties as each Start found them.
    struct Start {
        QString desktopId;
        std::optional<uint> accuracyLevel;
    };
    std::vector<Start> starts;
    int getClientCalls = 0;
    int stops = 0;
    bool active = false;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    bool handleProperties(const QDBusMessage& message, const QDBusConnection& connection);

    QString connectionName_;  // before bus_, which is made under it
    QDBusConnection bus_;
    bool registered_ = false;
    QString desktopId_;
    std::optional<uint> accuracyLevel_;
    int locations_ = 0;
};

}  // namespace brimlet::test
