/*
 * Builds the weather form and keeps it in step with the preferences and the service. Values,
 * visibility and enabling are given to the form as small functions that read the current state,
 * while clicks go back to the service as refresh, search and choose calls. Answers come through
 * the service's changed signal, which also rebuilds the list of found cities. The preferences and
 * the service are held by reference, so both must outlive the pane.
 */
#include "app/weather/WeatherSettingsPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <charconv>

#include "app/kit/HoverRowButton.h"
#include "app/kit/SettingsStyle.h"
#include "app/kit/SystemSettings.h"
#include "app/weather/WeatherService.h"
#include "core/settings/Preferences.h"
#include "core/text/Text.h"

namespace brimlet {

namespace {

// Uses to_chars because it ignores the locale: the decimal mark stays a point and can't be
// mistaken for the comma between the values. 38.7223 and -9.1393 give "38.72, -9.14".
QString coordinates(double latitude, double longitude) {
    auto fixed = [](double value) {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
        return std::string(buffer, result.ptr);
    };
    return QString::fromStdString(fixed(latitude) + ", " + fixed(longitude));
}

QProgressBar* spinner() {
    auto* bar = new QProgressBar;
    // A minimum and maximum of 0 put the bar in Qt's busy mode, which shows activity without a
    // percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(36, 4);
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: rgba(255,255,255,0.1); border: none; border-radius: 2px; }"
                       "QProgressBar::chunk { background: rgba(255,255,255,0.6); border-radius: 2px; }"));
    return bar;
}

// Gives `widget` the row's spare width.
void stretch(QWidget* row, QWidget* widget) {
    // A row without a box layout is left as it is.
    if (auto* layout = qobject_cast<QBoxLayout*>(row->layout())) layout->setStretchFactor(widget, 100);
}

}  // namespace

// Changes its own copy, so the caller must store the result. Turning on a list that already holds
// the widget leaves it as it is, wherever the entry stands: {A, B, weather} stays so, while {A, B}
// becomes {A, weather, B}. The test for an empty list keeps begin() + 1 from passing the end.
std::vector<HomeWidget> WeatherSettingsPane::withWeather(std::vector<HomeWidget> widgets, bool on) {
    bool present = std::find(widgets.begin(), widgets.end(), HomeWidget::weather) != widgets.end();
    if (!on) {
        std::erase(widgets, HomeWidget::weather);
        return widgets;
    }
    if (!present) widgets.insert(widgets.begin() + (widgets.empty() ? 0 : 1), HomeWidget::weather);
    return widgets;
}

WeatherSettingsPane::WeatherSettingsPane(Preferences& p, WeatherService& weather, QWidget* parent,
                                         const Calendar& calendar)
    : SettingsForm(p, parent), weather_(weather), time_(DateFormat::shortTime(calendar)) {
    // The lambdas below capture this reference by reference, which binds them to the Preferences
    // object itself and not to the local name, so they stay valid after the constructor returns.
    Preferences& prefs = this->prefs();

    // The widget and the unit.
    section();
    widgetToggle_ = toggle(QStringLiteral("Show the Weather widget on the Reva"),
                           {"weatherWidget", [this] { return weather_.isEnabled(); },
                            [&prefs](bool on) { prefs.setHomeWidgets(withWeather(prefs.homeWidgets(), on)); }});
    unitPicker_ = picker(QStringLiteral("Temperature"), BRIMLET_PREF(prefs, weatherUnit, WeatherUnit),
                         {{WeatherUnitChoice::automatic, QStringLiteral("Automatic")},
                          {WeatherUnitChoice::celsius, QStringLiteral("Celsius (\u00B0C)")},
                          {WeatherUnitChoice::fahrenheit, QStringLiteral("Fahrenheit (\u00B0F)")}});

    // The place.
    section(QStringLiteral("Place"));
    locationToggle_ = toggle(QStringLiteral("Use this computer's location"),
                             BRIMLET_PREF(prefs, weatherUseLocation, WeatherUseLocation));
    QPushButton* privacy = SettingsStyle::button(QStringLiteral("Open Privacy Settings"));
    connect(privacy, &QPushButton::clicked, this, [] { SystemSettings::open("Privacy_LocationServices"); });
    deniedRow_ = warning(QStringLiteral("BrimletBrimlet isn't allowed to use your location."), privacy);
    // A refusal matters only while location use is on; with a chosen city alone the row stays
    // hidden.
    showWhen(deniedRow_, [this, &prefs] { return prefs.weatherUseLocation() && weather_.locationDenied(); });
    placeValue_ = SettingsStyle::label(QString(), SettingsStyle::Text::secondary);
    placeValue_->setObjectName(QStringLiteral("weatherPlace"));
    QWidget* placeRow = labeledRow(QStringLiteral("City"), placeValue_);
    // The row's title is recognised by having the value label as its buddy. The refresh below uses
    // placeTitle_ without a null test, so the row must keep that link.
    for (QLabel* title : placeRow->findChildren<QLabel*>())
        if (title->buddy() == placeValue_) placeTitle_ = title;
    onRefresh([this, &prefs] {
        // With location use on, the city is just the fallback, and the title says so.
        placeTitle_->setText(prefs.weatherUseLocation() ? QStringLiteral("Otherwise") : QStringLiteral("City"));
        const auto& place = prefs.weatherPlace();
        placeValue_->setText(place ? QString::fromStdString(place->displayName()) : QStringLiteral("None"));
    });
    query_ = new QLineEdit;
    query_->setObjectName(QStringLiteral("weatherSearch"));
    query_->setPlaceholderText(QStringLiteral("Search for a city"));
    searching_ = spinner();
    searchButton_ = SettingsStyle::button(QStringLiteral("Search"));
    stretch(buttonRow({query_}, {searching_, searchButton_}), query_);
    connect(query_, &QLineEdit::returnPressed, this, &WeatherSettingsPane::runSearch);
    connect(searchButton_, &QPushButton::clicked, this, &WeatherSettingsPane::runSearch);
    // Typing changes neither a preference nor the service, so the button has to follow the field
    // directly; the rule given to enableWhen is the same one.
    connect(query_, &QLineEdit::textChanged, this, [this] { searchButton_->setEnabled(canSearch()); });
    enableWhen(searchButton_, [this] { return canSearch(); });
    showWhen(searching_, [this] { return weather_.isSearching(); });
    auto* results = new QWidget;
    resultsBox_ = new QVBoxLayout(results);
    resultsBox_->setContentsMargins(8, 0, 8, 6);
    resultsBox_->setSpacing(0);
    addRow(results);

    // The last update, the credit and what is sent.
    section();
    status_ = SettingsStyle::label(QString(), SettingsStyle::Text::secondary);
    error_ = SettingsStyle::label(QString());
    QPalette orange = error_->palette();
    orange.setColor(QPalette::WindowText, SettingsStyle::orange());
    error_->setPalette(orange);
    error_->setWordWrap(true);
    loading_ = spinner();
    refreshButton_ = SettingsStyle::button(QStringLiteral("Refresh"));
    refreshButton_->setObjectName(QStringLiteral("weatherRefresh"));
    stretch(buttonRow({status_, error_}, {loading_, refreshButton_}), error_);
    connect(refreshButton_, &QPushButton::clicked, this, [this] { weather_.refresh(true); });
    // The time and the error are shown independently: after a failed refresh an older report's
    // time can stand beside the error. A label without a value is hidden, so its old text needs no
    // clearing.
    onRefresh([this] {
        const auto& report = weather_.report();
        status_->setVisible(report.has_value());
        if (report)
            status_->setText(QStringLiteral("Updated ") + QString::fromStdString(time_.format(report->fetchedAt)));
        const auto& error = weather_.errorText();
        error_->setVisible(error.has_value());
        if (error) error_->setText(QString::fromStdString(*error));
        loading_->setVisible(weather_.isLoading());
    });
    enableWhen(refreshButton_, [this] { return weather_.isConfigured() && weather_.isEnabled(); });
    QLabel* credit = note(QString());
    credit->setTextFormat(Qt::RichText);
    credit->setOpenExternalLinks(true);
    credit->setTextInteractionFlags(Qt::TextBrowserInteraction);
    credit->setText(QStringLiteral("<a href=\"%1\" style=\"color:#4aa3ff; text-decoration:none;\">Weather data by "
                                   "Open-Meteo (CC BY 4.0)</a>")
                        .arg(QString::fromLatin1(creditAddress.data(), static_cast<int>(creditAddress.size()))));
    note(
        QStringLiteral("A forecast sends only coordinates, rounded to about a kilometre, to Open-Meteo, and only "
                       "while the widget is on the Reva. A city search sends the name you type."));
    finish();

    // The signal doesn't say what changed, so the rows are rebuilt on each one. The direct call at
    // the end shows results the service already holds when the pane opens.
    connect(&weather_, &WeatherService::changed, this, &WeatherSettingsPane::syncResults);
    follow(&weather_, &WeatherService::changed);
    syncResults();
}

bool WeatherSettingsPane::canSearch() const {
    // Counts what a reader sees as characters, after trimming: " L " counts as 1 and is refused,
    // and an "e" with a combining accent is also 1, while "Ur" passes.
    std::string trimmed = Text::trimmed(query_->text().toStdString(), Text::TrimSet::whitespace);
    return Text::graphemeCount(trimmed) >= 2;
}

void WeatherSettingsPane::runSearch() {
    weather_.search(query_->text().toStdString());
}

void WeatherSettingsPane::syncResults() {
    // Deletion is deferred because a click on a row can lead back here through choose() while that
    // row is still sending its signal. The list is cleared at once, so resultRows() never returns
    // a row about to go.
    for (QWidget* row : resultRows_) row->deleteLater();
    resultRows_.clear();
    for (const WeatherPlace& place : weather_.searchResults()) {
        auto* row = new HoverRowButton(6);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 5, 8, 5);
        layout->addWidget(SettingsStyle::label(QString::fromStdString(place.displayName())));
        layout->addStretch(1);
        layout->addWidget(
            SettingsStyle::label(coordinates(place.latitude, place.longitude), SettingsStyle::Text::caption));
        // The place is captured by value: choosing may change the service's results, and a
        // reference into them could dangle. Clearing the field afterwards also disables the search
        // button through textChanged.
        connect(row, &QAbstractButton::clicked, this, [this, place] {
            // The clicked row goes with the results: the keyboard stays in the pane.
            query_->setFocus(Qt::OtherFocusReason);
            weather_.choose(place);
            query_->clear();
        });
        resultsBox_->addWidget(row);
        resultRows_.push_back(row);
    }
    // The box is hidden when empty so that its bottom margin takes no space.
    resultsBox_->parentWidget()->setVisible(!resultRows_.empty());
}

}  // namespace brimlet
