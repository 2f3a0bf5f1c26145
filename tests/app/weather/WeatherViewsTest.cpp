/*
 * Checks the weather widget and the weather settings pane over a WeatherService, and saves
 * pictures of their states. Widget tests mostly hand a finished report to the service with
 * loadSnapshotSample(), so no request is involved, while pane tests click and type and let
 * searches and forecasts go through the loopback server. Both views follow the service and the
 * preferences, so tests change those and read the view again. Pane updates go through the event
 * loop, hence the short waits before its rows and labels are read. Fixed instants and UTC
 * calendars keep hours and labels independent of the machine's time zone.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "WeatherFixture.h"
#include "app/kit/SettingsStyle.h"
#include "app/weather/WeatherSettingsPane.h"
#include "app/weather/WeatherWidget.h"

namespace brimlet::test {
namespace {

// The window's look on a pane drawn alone.
void styleAlone(WeatherSettingsPane& pane) {
    // The name is what the "#weatherPane" selector below matches, so the background applies to the
    // pane and not to its children.
    pane.setObjectName(QStringLiteral("weatherPane"));
    // Qt does not paint a style sheet background on a plain QWidget subclass unless this attribute
    // is set; the saved picture would lack the dark ground.
    pane.setAttribute(Qt::WA_StyledBackground, true);
    pane.setStyleSheet(SettingsStyle::styleSheet() + QStringLiteral("#weatherPane { background: #1e1e20; }"));
}

QString outputPath(const QString& name) {
    QDir dir(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/weather"));
    // mkpath(".") creates the directory itself with any missing parents; QImage::save() creates no
    // directories and would fail without it.
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// A report at `now` with sunrise 06:00 and sunset 20:00 UTC for each day.
WeatherReport sampleReport(Date now, size_t hours, int64_t code = 2) {
    // The sample goes through the real parser, so the views are tested with reports shaped like
    // those the service makes.
    auto parsed = OpenMeteo::parseForecast(forecastBody(now, 18.4, code).toStdString(), "Lisbon",
                                           TemperatureUnit::celsius, now, WeatherService::hourCount);
    // An EXPECT does not leave the function, and ASSERT cannot be used in one that returns a
    // value. After a parse failure the test is marked failed and continues with an empty report.
    EXPECT_TRUE(parsed);
    WeatherReport report = parsed.value_or(WeatherReport{});
    // The minimum keeps resize() from growing the list, which would add blank hours when fewer
    // were parsed than asked for.
    report.hours.resize(std::min(hours, report.hours.size()));
    return report;
}

struct WeatherViews : WeatherFixture {
    Date noon = Date::fromSecondsSince1970(1'780'056'000);  // 2026-05-29 12:00 UTC
    Calendar english{"UTC", "en_US"};
    Calendar german{"UTC", "de_DE"};
};

TEST_F(WeatherViews, TheWidgetChoosesBetweenTheReportAndTheSetUpCard) {
    WeatherWidget widget(*weather, {}, nullptr, english);
    // Not configured (even with a stored report): "Set Up".
    EXPECT_FALSE(widget.showsReport());
    EXPECT_EQ(widget.setupButtonTitle(), "Set Up");
    EXPECT_EQ(widget.setupMessage(), "Choose a city, or use this computer's location.");
    // Turning location use on counts as configured although there is no report yet, so the card
    // stays but its button changes from "Set Up" to "Settings".
    prefs.setWeatherUseLocation(true);
    EXPECT_EQ(widget.setupButtonTitle(), "Settings");

    weather->loadSnapshotSample(sampleReport(noon, 3));
    EXPECT_TRUE(widget.showsReport());
    // The first hour is the current one and reads "Now"; the next two follow from noon. The
    // replacement works on the expected list, turning its narrow no-break spaces into plain ones,
    // so the widget's labels must hold plain spaces.
    EXPECT_EQ(widget.hourLabels(), (QStringList{"Now", "1\u202FPM", "2\u202FPM"}).replaceInStrings("\u202F", " "));
    EXPECT_EQ(widget.placeLine(), QStringLiteral("Lisbon \u00B7 Feels like 17\u00B0"));

    WeatherReport bare = sampleReport(noon, 5);
    bare.place.reset();
    // With the place and the felt temperature both missing the line is empty. With the place alone
    // it is just "Porto", without the dot that joins the two parts.
    bare.current.feelsLike.reset();
    weather->loadSnapshotSample(bare);
    EXPECT_EQ(widget.placeLine(), "");
    bare.place = "Porto";
    weather->loadSnapshotSample(bare);
    EXPECT_EQ(widget.placeLine(), "Porto");

    // The chance is shown from 20 upward: 19 is hidden, 20 is shown, and a missing value is hidden
    // rather than read as 0.
    for (auto [chance, shown] :
         {std::pair<std::optional<int64_t>, bool>{19, false}, {20, true}, {std::nullopt, false}}) {
        bare.days[0].precipitationChance = chance;
        weather->loadSnapshotSample(bare);
        EXPECT_EQ(widget.precipitationText().has_value(), shown);
    }
    EXPECT_EQ(widget.precipitationText(), std::nullopt);
    bare.days[0].precipitationChance = 20;
    weather->loadSnapshotSample(bare);
    EXPECT_EQ(widget.precipitationText(), "20%");
}

TEST_F(WeatherViews, HoursAreDayBetweenSomeSunriseAndSunset) {
    WeatherReport report = sampleReport(noon, 5);
    Date midnight = Date::fromSecondsSince1970(1'780'012'800);  // 2026-05-29 00:00 UTC
    struct Case {
        double hoursAfterMidnight;
        bool day;
    };
    // Sunrise belongs to the day and sunset does not: 6 is day and 5.99 is not, 19.99 is day and
    // 20 is not. The last case is midnight a week later, which must not count as day merely
    // because it lies after earlier sunrises.
    for (Case c : {Case{5.99, false}, Case{6, true}, Case{19.99, true}, Case{20, false}, Case{24 * 7, false}})
        EXPECT_EQ(WeatherWidget::isDay(midnight.adding(c.hoursAfterMidnight * 3600), report), c.day)
            << c.hoursAfterMidnight;
    // No sunrise at all: every hour is day. No days: day too.
    for (auto& day : report.days) day.sunrise.reset();
    // 03:00 was night while the sunrises were there, so day here can come from nothing but the
    // fallback for missing data.
    EXPECT_TRUE(WeatherWidget::isDay(midnight.adding(3 * 3600), report));
    report.days.clear();
    EXPECT_TRUE(WeatherWidget::isDay(midnight, report));
}

TEST_F(WeatherViews, RenderTheWidgetsStates) {
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::black);
    sheet.setPalette(palette);
    auto* grid = new QGridLayout(&sheet);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);

    // Each state over a service of its own.
    std::vector<std::unique_ptr<Preferences>> prefsList;
    // Services keep using the Preferences they were given. The vectors hold pointers, so growing
    // them moves the pointers and leaves the objects where they are.
    std::vector<std::unique_ptr<WeatherService>> services;
    auto add = [&](int row, int column, const Calendar& calendar, auto configure) {
        prefsList.push_back(std::make_unique<Preferences>(std::make_shared<MemoryDefaultsStore>()));
        services.push_back(std::make_unique<WeatherService>(*prefsList.back(), store));
        // The settings and the report are in place before the widget is built, so each cell shows
        // its state from construction on.
        configure(*prefsList.back(), *services.back());
        auto* widget = new WeatherWidget(*services.back(), {}, &sheet, calendar);
        widget->setFixedSize(208, 150);
        grid->addWidget(widget, row, column);
    };
    add(0, 0, english, [&](Preferences&, WeatherService& s) { s.loadSnapshotSample(sampleReport(noon, 5)); });
    add(0, 1, german, [&](Preferences&, WeatherService& s) { s.loadSnapshotSample(sampleReport(noon, 5, 63)); });
    Date night = noon.adding(9 * 3600);  // 21:00, after sunset
    add(0, 2, english, [&](Preferences&, WeatherService& s) {
        WeatherReport report = sampleReport(night, 5, 0);
        // Current conditions carry a day flag of their own, apart from isDay() for the hours, so a
        // night scene needs it cleared as well as a time after the 20:00 sunset.
        report.current.isDay = false;
        s.loadSnapshotSample(report);
    });
    add(1, 0, english, [&](Preferences&, WeatherService&) {});
    add(1, 1, english, [&](Preferences& p, WeatherService&) { p.setWeatherUseLocation(true); });
    add(1, 2, english, [&](Preferences& p, WeatherService& s) {
        // A refresh does nothing while the weather widget is off the home tab, so it is put there
        // first; otherwise no failure text would appear.
        p.setHomeWidgets({HomeWidget::weather});
        p.setWeatherUseLocation(true);
        s.refresh(true);  // no location service: the failure text
    });
    sheet.show();
    QImage image = sheet.grab().toImage();
    ASSERT_TRUE(image.save(outputPath(QStringLiteral("weather-widget.png"))));
    // The point (4, 4) lies inside the 16 pixel margin, where no widget is drawn, so it shows the
    // sheet's own black ground.
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::black));
}

TEST_F(WeatherViews, ThePaneEditsTheSettingsAndShowsTheServiceState) {
    prefs.setHomeWidgets({HomeWidget::media, HomeWidget::calendar, HomeWidget::mirror});
    WeatherSettingsPane pane(prefs, *weather);
    pane.resize(520, 640);
    pane.show();

    // The toggle puts the widget second, and takes every entry out.
    pane.widgetToggle()->click();
    EXPECT_EQ(prefs.homeWidgets(),
              (std::vector{HomeWidget::media, HomeWidget::weather, HomeWidget::calendar, HomeWidget::mirror}));
    EXPECT_EQ(WeatherSettingsPane::withWeather({}, true), std::vector{HomeWidget::weather});
    // The list holds the weather widget twice; turning it off must remove both entries, or it
    // would still be on the home tab.
    EXPECT_EQ(WeatherSettingsPane::withWeather({HomeWidget::weather, HomeWidget::media, HomeWidget::weather}, false),
              std::vector{HomeWidget::media});

    // Refresh needs the widget on the home tab and a place.
    QTest::qWait(10);
    // The toggle has put the widget on the home tab, so the missing place is the one condition
    // left that keeps the button disabled.
    EXPECT_FALSE(pane.refreshButton()->isEnabled());
    prefs.setWeatherPlace(lisbon);
    QTest::qWait(10);
    EXPECT_TRUE(pane.refreshButton()->isEnabled());
    EXPECT_EQ(pane.placeTitle()->text(), "City");
    EXPECT_EQ(pane.placeValue()->text(), "Lisbon, Portugal");

    // Search: the button waits for two characters; Return with one clears the list.
    pane.queryField()->setText(QStringLiteral("L"));
    EXPECT_FALSE(pane.searchButton()->isEnabled());
    pane.queryField()->setText(QStringLiteral("Lis"));
    EXPECT_TRUE(pane.searchButton()->isEnabled());
    pane.searchButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.resultRows().size() == 2; }, 10000));
    pane.queryField()->setText(QStringLiteral("L"));
    // The search button is disabled at one character, but Return still reaches the service, which
    // clears the list for a text this short.
    QTest::keyClick(pane.queryField(), Qt::Key_Return);
    EXPECT_TRUE(pane.resultRows().empty());

    // Choosing a result: location off, the place chosen, list and field emptied.
    prefs.setWeatherUseLocation(true);
    pane.queryField()->setText(QStringLiteral("Lis"));
    QTest::keyClick(pane.queryField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.resultRows().size() == 2; }, 10000));
    QTest::qWait(10);
    // With location use on, the chosen city is the fallback, so its title is "Otherwise"; with it
    // off, the city is the source and the title is "City".
    EXPECT_EQ(pane.placeTitle()->text(), "Otherwise");
    // The cast relies on result rows being buttons. Index 1 is the second result, whose name
    // "Lisboa" tells it apart from the "Lisbon" already chosen.
    static_cast<QAbstractButton*>(pane.resultRows()[1])->click();
    QTest::qWait(10);
    EXPECT_FALSE(prefs.weatherUseLocation());
    EXPECT_EQ(prefs.weatherPlace()->name, "Lisboa");
    EXPECT_TRUE(pane.resultRows().empty());
    EXPECT_TRUE(pane.queryField()->text().isEmpty());
    EXPECT_EQ(pane.placeTitle()->text(), "City");

    // The unit picker writes the setting.
    pane.unitPicker()->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test sends the signal itself.
    Q_EMIT pane.unitPicker()->activated(2);
    EXPECT_EQ(prefs.weatherUnit(), WeatherUnitChoice::fahrenheit);
}

TEST_F(WeatherViews, RenderThePaneWithResultsTheRefusalAndAnError) {
    enableWidget();
    prefs.setWeatherPlace(lisbon);
    prefs.setWeatherUseLocation(true);
    location->status = LocationProvider::Authorization::denied;
    server.setHandler([](const auto& r) {
        if (r.path == "/v1/search")
            return LoopbackHTTPServer::Response{
                200,
                R"({"results": [{"name": "Lisbon", "admin1": "Lisbon", "country": "Portugal", "latitude": 38.71667,
                    "longitude": -9.13333}, {"name": "Lisbon", "admin1": "Maine", "country": "United States",
                    "latitude": 44.0312, "longitude": -70.1045}, {"name": "Lisboa", "country": "Brazil",
                    "latitude": -20.9, "longitude": -42.3}]})",
                0};
        return LoopbackHTTPServer::Response{503, "{}", 0};
    });
    WeatherReport stored = sampleReport(noon, 5);
    // Saved before start(), so that the service has a report to keep when the fetch fails; the
    // "Updated" line checked below depends on it.
    ASSERT_TRUE(store.saveWeather(stored));
    weather->start();  // refused location, so the chosen city, which fails with 503
    ASSERT_TRUE(waitForForecasts(1));
    WeatherSettingsPane pane(prefs, *weather, nullptr, english);
    styleAlone(pane);
    pane.queryField()->setText(QStringLiteral("Lisbon"));
    QTest::keyClick(pane.queryField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.resultRows().size() == 3; }, 10000));
    pane.resize(540, 600);
    pane.show();
    QTest::qWait(20);
    // isVisible() is true only when the parents are shown too, so these checks have to come after
    // show().
    EXPECT_TRUE(pane.deniedRow()->isVisible());
    EXPECT_TRUE(pane.errorLabel()->isVisible());
    EXPECT_TRUE(pane.statusLabel()->text().startsWith("Updated "));
    QImage image = pane.grab().toImage();
    ASSERT_TRUE(image.save(outputPath(QStringLiteral("weather-pane.png"))));

    // In German: the update time in the locale's form; the coordinates keep their points.
    WeatherSettingsPane inGerman(prefs, *weather, nullptr, german);
    styleAlone(inGerman);
    inGerman.resize(540, 600);
    inGerman.show();
    QTest::qWait(20);
    // This pane ran no search. It shows the three rows because results live in the service, which
    // both panes share.
    ASSERT_EQ(inGerman.resultRows().size(), 3u);
    // The expected time comes from the stored report, so the failed fetch must not have moved the
    // time shown.
    QString updated = QString::fromStdString(DateFormat::shortTime(german).format(stored.fetchedAt));
    EXPECT_EQ(inGerman.statusLabel()->text(), QStringLiteral("Updated ") + updated);
    EXPECT_FALSE(updated.contains(QLatin1String("AM")) || updated.contains(QLatin1String("PM")));
    bool pointed = false;
    // The first result's 38.71667 and -9.13333 are shown with two decimals. A German number format
    // would write "38,72", which could not be told from the comma between the two values.
    for (QLabel* label : inGerman.resultRows()[0]->findChildren<QLabel*>())
        pointed |= label->text() == QStringLiteral("38.72, -9.13");
    EXPECT_TRUE(pointed);
    ASSERT_TRUE(inGerman.grab().toImage().save(outputPath(QStringLiteral("weather-pane-de_DE.png"))));

    // Turning location use off hides the refusal row, though the service still records it.
    prefs.setWeatherUseLocation(false);
    QTest::qWait(10);
    EXPECT_FALSE(pane.deniedRow()->isVisible());
    // The refusal stays in the service, so the pane must combine it with the location setting and
    // not show the row on the refusal alone.
    EXPECT_TRUE(weather->locationDenied());
}

}  // namespace
}  // namespace brimlet::test
