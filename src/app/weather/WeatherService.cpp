#include "app/weather/WeatherService.h"

#include <QPointer>
#include <QUrl>

#include "core/settings/Preferences.h"
#include "core/settings/SettingTypes.h"
#include "core/text/Text.h"
#include "core/weather/OpenMeteo.h"
#include "platform/Platform.h"

namespace brimlet {

WeatherService::WeatherService(Preferences& prefs, BrimletDataStore& store, std::unique_ptr<LocationProvider> location,
                               std::unique_ptr<WakeMonitor> wake, Clock clock)
    : prefs_(prefs), store_(store), location_(std::move(location)), wake_(std::move(wake)), clock_(std::move(clock)) {}

WeatherService::~WeatherService() = default;

bool WeatherService::isEnabled() const {
    const auto& widgets = prefs_.homeWidgets();
    return std::find(widgets.begin(), widgets.end(), HomeWidget::weather) != widgets.end();
}

bool WeatherService::isConfigured() const {
    return prefs_.weatherUseLocation() || prefs_.weatherPlace().has_value();
}

void WeatherService::start() {
    if (started_) return;
    started_ = true;
    report_ = store_.loadWeather();
    if (report_) Q_EMIT changed();

    if (location_) {
        QPointer<WeatherService> self(this);
        location_->onLocation = [self](double latitude, double longitude) {
            if (self) self->located(latitude, longitude);
        };
        location_->onFailure = [self](LocationProvider::Failure failure) {
            if (self) self->locationFailed(failure);
        };
        location_->onAuthorizationChanged = [self] {
            if (self && self->prefs_.weatherUseLocation()) self->refresh(true);
        };
    }

    // The preference signals fire on changes only, before the value is
    // stored: the debounced refresh reads the stored values a turn later.
    auto settingChanged = [this] { settingsDebouncer_.schedule(settingsDebounce, [this] { refresh(true); }); };
    subscriptions_.push_back(prefs_.weatherUseLocationChanged().subscribe([=](const bool&) { settingChanged(); }));
    subscriptions_.push_back(
        prefs_.weatherPlaceChanged().subscribe([=](const std::optional<WeatherPlace>&) { settingChanged(); }));
    subscriptions_.push_back(
        prefs_.weatherUnitChanged().subscribe([=](const WeatherUnitChoice&) { settingChanged(); }));
    subscriptions_.push_back(
        prefs_.homeWidgetsChanged().subscribe([=](const std::vector<HomeWidget>&) { settingChanged(); }));

    if (wake_) {
        QPointer<WeatherService> self(this);
        wake_->onWake = [self] {
            if (self) self->refresh(true);
        };
    }
    timer_.start(timerInterval, timerTolerance, false, [this] { refresh(false); });
    refresh(false);
}

void WeatherService::watchNetwork() {
    // A desktop without a network-information backend simply never retries early.
    (void)Platform::httpFetcher().watchReachability(this, [this] { networkReturned(); });
}

void WeatherService::networkReturned() {
    // After a failure lastFetch lies in the distant past, so this fetches;
    // with a fresh report it does nothing.
    refresh(false);
}

void WeatherService::refresh(bool force) {
    if (!isEnabled() || !isConfigured()) return;
    if (!force && report_ && now().secondsSince(lastFetch_) < freshness) return;

    if (!prefs_.weatherUseLocation()) return fetchChosenPlace();
    if (!location_) return locationFailed(LocationProvider::Failure::unavailable);
    switch (location_->authorization()) {
        case LocationProvider::Authorization::authorized:
            if (locationDenied_) {
                locationDenied_ = false;
                Q_EMIT changed();
            }
            location_->requestLocation();
            return;
        case LocationProvider::Authorization::notDetermined:
            location_->requestAuthorization();
            return;
        case LocationProvider::Authorization::denied:
            return accessRefused();
    }
}

void WeatherService::fetchChosenPlace() {
    if (const auto& place = prefs_.weatherPlace()) fetch(place->latitude, place->longitude, place->name);
}

void WeatherService::accessRefused() {
    if (!locationDenied_) {
        locationDenied_ = true;
        Q_EMIT changed();
    }
    if (prefs_.weatherPlace()) return fetchChosenPlace();
    setErrorText(std::string(accessOffText));
}

void WeatherService::located(double latitude, double longitude) {
    // Location use was turned off (a city chosen) while the position was on its way.
    if (!prefs_.weatherUseLocation()) return;
    // No reverse geocoding here: a located report has no place name.
    fetch(latitude, longitude, std::nullopt);
}

void WeatherService::locationFailed(LocationProvider::Failure failure) {
    if (!prefs_.weatherUseLocation()) return;
    if (failure == LocationProvider::Failure::denied) return accessRefused();
    if (prefs_.weatherPlace()) return fetchChosenPlace();
    if (!report_) setErrorText(std::string(noLocationText));
}

void WeatherService::setErrorText(std::optional<std::string> text) {
    if (errorText_ == text) return;
    errorText_ = std::move(text);
    Q_EMIT changed();
}

void WeatherService::get(const std::string& url, std::function<void(HttpFetcher::Response)> done) {
    HttpFetcher::Request request{
        .url = QUrl(QString::fromStdString(url), QUrl::StrictMode),
        .userAgent = QByteArrayLiteral("BrimletBrimlet"),
        .transferTimeoutMs = transferTimeoutMs,
        // Answers are small; a body beyond the bound is no forecast.
        .maximumBytes = maximumBodyBytes,
    };
    // Watched from the first fetch on: before it a returning network has
    // nothing to retry, and a weather that never fetches loads no network.
    if (!watchingNetwork_) {
        watchingNetwork_ = true;
        watchNetwork();
    }
    QPointer<WeatherService> self(this);
    uint64_t id = ++lastFetchID_;
    fetches_[id] = Platform::httpFetcher().get(request, [self, id, done = std::move(done)](HttpFetcher::Response response) {
        if (!self) return;
        auto finished = self->fetches_.extract(id);  // released once the answer is handled
        done(std::move(response));
    });
}

void WeatherService::fetch(double latitude, double longitude, std::optional<std::string> name) {
    TemperatureUnit unit = WeatherUnitChoiceInfo::unit(prefs_.weatherUnit());
    auto endpoints = OpenMeteo::Endpoints::fromDefaults(prefs_.defaults());
    std::string url = OpenMeteo::forecastURL(latitude, longitude, unit, endpoints);
    isLoading_ = true;
    lastFetch_ = now();
    uint64_t generation = ++forecastGeneration_;
    Q_EMIT changed();
    get(url, [this, generation, name = std::move(name), unit](HttpFetcher::Response response) {
        forecastFinished(response, generation, name, unit);
    });
}

void WeatherService::forecastFinished(const HttpFetcher::Response& response, uint64_t generation,
                                      std::optional<std::string> name, TemperatureUnit unit) {
    if (generation != forecastGeneration_) return;  // a newer request is on its way

    std::optional<WeatherReport> parsed;
    // A 4xx answer still goes to the parser, which reads the service's own error body.
    if (response.status && *response.status < 500 && !response.aborted) {
        const QByteArray& body = response.body;
        auto result = OpenMeteo::parseForecast(std::string_view(body.constData(), static_cast<size_t>(body.size())),
                                               name, unit, now(), hourCount);
        if (result) parsed = std::move(*result);
    }
    if (parsed) {
        report_ = std::move(*parsed);
        errorText_.reset();
        (void)store_.saveWeather(*report_);  // a failed write still shows the new report
    } else {
        errorText_ = std::string(loadFailedText);
        lastFetch_ = Date::distantPast();
    }
    isLoading_ = false;
    Q_EMIT changed();
}

void WeatherService::search(const std::string& query) {
    std::string text = Text::trimmed(query, Text::TrimSet::whitespace);
    uint64_t generation = ++searchGeneration_;  // whatever is on its way is stale now
    if (Text::graphemeCount(text) < 2) {
        searchResults_.clear();
        isSearching_ = false;
        Q_EMIT changed();
        return;
    }
    isSearching_ = true;
    Q_EMIT changed();
    auto endpoints = OpenMeteo::Endpoints::fromDefaults(prefs_.defaults());
    get(OpenMeteo::searchURL(text, searchCount, endpoints),
        [this, generation](HttpFetcher::Response response) { searchFinished(response, generation); });
}

void WeatherService::searchFinished(const HttpFetcher::Response& response, uint64_t generation) {
    if (generation != searchGeneration_) return;
    searchResults_.clear();
    // Any HTTP answer goes to the parser; an error body simply holds no places.
    if (response.status && !response.aborted) {
        const QByteArray& body = response.body;
        auto places = OpenMeteo::parsePlaces(std::string_view(body.constData(), static_cast<size_t>(body.size())));
        if (places) searchResults_ = std::move(*places);
    }
    isSearching_ = false;
    Q_EMIT changed();
}

void WeatherService::choose(const WeatherPlace& place) {
    prefs_.setWeatherPlace(place);
    prefs_.setWeatherUseLocation(false);
    ++searchGeneration_;
    searchResults_.clear();
    isSearching_ = false;
    Q_EMIT changed();
}

void WeatherService::loadSnapshotSample(const WeatherReport& report) {
    prefs_.setWeatherPlace(WeatherPlace{"Lisbon", std::nullopt, "Portugal", 38.72, -9.14});
    report_ = report;
    lastFetch_ = now();
    Q_EMIT changed();
}

}  // namespace brimlet
