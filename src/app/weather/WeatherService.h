#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/Debouncer.h"
#include "app/kit/RepeatingTimer.h"
#include "core/storage/BrimletDataStore.h"
#include "core/storage/Date.h"
#include "core/storage/Signal.h"
#include "core/weather/WeatherPlace.h"
#include "core/weather/WeatherReport.h"
#include "platform/HttpFetcher.h"
#include "platform/LocationProvider.h"
#include "platform/WakeMonitor.h"


namespace brimlet {

class Preferences;

// The application's one weather service: fetches the forecast for this
// computer's location or the chosen city, on a schedule, on setting changes,
// on waking and when the network returns; keeps it in weather.json; runs the
// Weather pane's city search. Main thread only.
//
// Requests are never cancelled, but each carries a generation: only the
// answer to the newest forecast (or search) request is applied or saved.
class WeatherService : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<Date()>;

    static constexpr double timerInterval = 900;
    static constexpr double timerTolerance = 60;
    static constexpr double freshness = 1500;  // an unforced refresh waits this long after a fetch
    static constexpr double settingsDebounce = 0.3;
    static constexpr int hourCount = 12;
    static constexpr int searchCount = 8;
    static constexpr int transferTimeoutMs = 20'000;
    static constexpr qint64 maximumBodyBytes = 4 << 20;

    static constexpr std::string_view loadFailedText = "Couldn't load the weather. It'll try again soon.";
    static constexpr std::string_view accessOffText = "Location access is off. Allow it, or choose a city in Settings.";
    static constexpr std::string_view noLocationText = "Couldn't find this computer's location.";

    // Reads no file and sends nothing. Without a location provider, location
    // use fails as if no location service existed.
    WeatherService(Preferences& prefs, BrimletDataStore& store, std::unique_ptr<LocationProvider> location = {},
                   std::unique_ptr<WakeMonitor> wake = {}, Clock clock = {});
    ~WeatherService() override;

    const std::optional<WeatherReport>& report() const { return report_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& errorText() const { return errorText_; }
    bool locationDenied() const { return locationDenied_; }
    const std::vector<WeatherPlace>& searchResults() const { return searchResults_; }
    bool isSearching() const { return isSearching_; }
    // The widget is on the home tab.
    bool isEnabled() const;
    // Location use is on, or a city is chosen.
    bool isConfigured() const;
    Date lastFetch() const { return lastFetch_; }

    // Loads weather.json and wires the triggers; then one unforced refresh.
    void start();
    // A forced refresh skips only the age test.
    void refresh(bool force);
    void search(const std::string& query);
    void choose(const WeatherPlace& place);
    // The snapshot's sample: Lisbon and the given report, sending nothing.
    void loadSnapshotSample(const WeatherReport& report);
    // The network is back: retries when the last fetch failed.
    void networkReturned();

Q_SIGNALS:
    // Any published value changed.
    void changed();

private:
    void fetch(double latitude, double longitude, std::optional<std::string> name);
    void fetchChosenPlace();
    void forecastFinished(const HttpFetcher::Response& response, uint64_t generation,
                          std::optional<std::string> name, TemperatureUnit unit);
    void searchFinished(const HttpFetcher::Response& response, uint64_t generation);
    // Starts a GET of `url`, kept until it answers; `done` runs unless this
    // service went first.
    void get(const std::string& url, std::function<void(HttpFetcher::Response)> done);
    void located(double latitude, double longitude);
    void locationFailed(LocationProvider::Failure failure);
    void accessRefused();
    void setErrorText(std::optional<std::string> text);
    void watchNetwork();
    Date now() const { return clock_ ? clock_() : Date::now(); }

    Preferences& prefs_;
    BrimletDataStore& store_;
    std::unique_ptr<LocationProvider> location_;
    std::unique_ptr<WakeMonitor> wake_;
    Clock clock_;
    // The fetches on their way, each kept until it answers or this service goes.
    std::map<uint64_t, std::unique_ptr<HttpFetcher::Fetch>> fetches_;
    uint64_t lastFetchID_ = 0;
    bool watchingNetwork_ = false;
    RepeatingTimer timer_;
    Debouncer settingsDebouncer_{this};
    std::vector<Subscription> subscriptions_;
    bool started_ = false;

    std::optional<WeatherReport> report_;
    bool isLoading_ = false;
    std::optional<std::string> errorText_;
    bool locationDenied_ = false;
    std::vector<WeatherPlace> searchResults_;
    bool isSearching_ = false;
    Date lastFetch_ = Date::distantPast();
    uint64_t forecastGeneration_ = 0;
    uint64_t searchGeneration_ = 0;
};

}  // namespace brimlet
