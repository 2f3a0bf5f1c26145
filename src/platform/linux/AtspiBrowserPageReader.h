#pragma once

#include <QDBusMessage>
#include <QObject>
#include <memory>

#include "platform/BrowserPageReader.h"

struct xcb_connection_t;

namespace brimlet {

// Reads the page in front through the desktop's accessibility bus (AT-SPI),
// which browsers fill while accessibility is on: the active window's
// process is matched to its accessible application, whose active frame
// holds the showing web document with its address ("DocURL") and name.
// Whether accessibility is on is followed on the session bus
// (org.a11y.Status), so the bookmark shortcut follows it too.
class AtspiBrowserPageReader final : public QObject, public BrowserPageReader {
    Q_OBJECT
public:
    AtspiBrowserPageReader();
    ~AtspiBrowserPageReader() override;

    std::optional<std::string> unavailableReason() const override;
    std::optional<FrontApplication> frontmostApplication() override;
    BrowserPage::Result read(const FrontApplication& application) override;
    bool canTurnOnReading() const override;
    void turnOnReading(std::function<void(bool turnedOn)> done) override;

    static constexpr const char* noSessionBusReason =
        "Saving the page in front needs a session bus, and this session has none.";
    static constexpr const char* noAccessibilityBusReason =
        "Saving the page in front needs the desktop's accessibility bus (at-spi2-core), which isn't installed.";
    static constexpr const char* checkingReason = "Checking whether browsers share their pages\u2026";
    static constexpr const char* accessibilityOffReason =
        "Browsers share the page in front only while accessibility is on.";

private Q_SLOTS:
    void statusChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    enum class State { checking, noSessionBus, noAccessibilityBus, off, on };
    void watchStatus() const;
    void startWatching();
    void askStatus();
    void askActivatable();
    void setState(State state);

    State state_ = State::checking;
    mutable bool watching_ = false;
    bool enabled_ = false;
    bool screenReaderEnabled_ = false;
    xcb_connection_t* x11_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace brimlet
