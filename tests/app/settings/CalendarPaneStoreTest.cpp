// The Calendar pane says which store the calendars are read from and, for
// Evolution Data Server, which calendars and task lists it found: a real EDS
// on a bus of the test's own.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTest>
#include <filesystem>

#include "app/calendar/CalendarService.h"
#include "app/kit/SettingsStyle.h"
#include "app/settings/CalendarSettings.h"
#include "core/settings/Preferences.h"
#include "core/storage/JSONValue.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/EdsSession.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

struct CalendarPaneStore : ::testing::Test {
    PlatformFakes fakes;
    TempDir home;
    EdsSession eds{home.path()};
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{defaults};
    std::unique_ptr<CalendarService> service;
    std::unique_ptr<CalendarSettings> pane;

    void SetUp() override {
        ASSERT_TRUE(eds.running()) << eds.failure();
        std::filesystem::create_directories(home / ".calendars");
    }
    void TearDown() override {
        pane.reset();
        service.reset();
    }
    void open() {
        service = std::make_unique<CalendarService>(prefs, Clock{}, CalendarService::StoreFactory{},
                                                    Calendar("Europe/Berlin", "en_US"));
        service->start();
        pane = std::make_unique<CalendarSettings>(prefs, service.get());
        // Drawn on its own with the window's look, as the pane list does.
        pane->setObjectName(QStringLiteral("calendarPane"));
        pane->setAttribute(Qt::WA_StyledBackground, true);
        pane->setStyleSheet(SettingsStyle::styleSheet() + QStringLiteral("#calendarPane { background: #1e1e20; }"));
        pane->resize(560, 560);
        pane->show();
    }
    using Clock = CalendarService::Clock;
    // The texts of the pane's labels that are on screen.
    std::vector<std::string> shownTexts() {
        QCoreApplication::processEvents();
        std::vector<std::string> out;
        for (QLabel* label : pane->findChildren<QLabel*>())
            if (label->isVisibleTo(pane.get()) && !label->text().isEmpty()) out.push_back(label->text().toStdString());
        return out;
    }
    bool shows(const std::string& text) {
        auto texts = shownTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    void render(const QString& name) {
        QDir dir(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/settings"));
        dir.mkpath(QStringLiteral("."));
        QCoreApplication::processEvents();
        pane->grab().save(dir.filePath(name + QStringLiteral(".png")));
    }
};

TEST_F(CalendarPaneStore, EdsIsNamedWithTheCalendarsAndTaskListsItHas) {
    g_object_unref(eds.addSource("Work", E_SOURCE_EXTENSION_CALENDAR, "#33aa55"));
    g_object_unref(eds.addSource("Errands", E_SOURCE_EXTENSION_TASK_LIST, "#ff9f0a"));
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("Work") && shows("Errands"); }, 20000));
    EXPECT_TRUE(shows("Evolution Data Server"));
    EXPECT_TRUE(shows("Calendar"));
    EXPECT_TRUE(shows("Reminders"));
    render(QStringLiteral("calendar-pane-eds"));

    // A list added in another program joins the pane.
    g_object_unref(eds.addSource("Groceries", E_SOURCE_EXTENSION_TASK_LIST, "#ff2d55"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows("Groceries"); }, 20000));

    // Switched to the folders while the pane is open: the folder is named
    // and EDS's calendars are no longer listed.
    defaults->set(CalendarService::sourceKey, JSONValue(std::string("vdir")));
    service->refreshStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("~/.calendars"); }, 20000));
    EXPECT_FALSE(shows("Work"));
    EXPECT_FALSE(shows("Evolution Data Server"));
    render(QStringLiteral("calendar-pane-folders"));
}

}  // namespace
}  // namespace brimlet::test
