#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <memory>

#include "app/kit/HotKeyCenter.h"
#include "app/panel/ServiceEnvironment.h"
#include "app/settings/SettingsPanes.h"
#include "app/settings/SettingsReorderList.h"
#include "app/settings/SettingsSelection.h"
#include "app/shell/AppServices.h"
#include "core/settings/Preferences.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {

// The container over the platform fakes, with the preferences in a real
// settings file of a temporary folder that each check reads back.
struct SettingsFixture : ::testing::Test {
    ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
    PlatformFakes fakes;
    TempDir folder;
    std::filesystem::path settingsFile = folder / "config/BrimletBrimlet/app.brimletbrimlet.json";
    std::shared_ptr<JSONDefaultsStore> defaults = std::make_shared<JSONDefaultsStore>(settingsFile);
    Preferences prefs{defaults};
    AppServices services{prefs, BrimletDataStore(JSONFileStore(folder / "data"))};
    HotKeyCenter hotKeys{*fakes.hotKeys};
    SettingsSelection selection;
    ServiceEnvironment environment = ServiceEnvironment::from(services);

    // The stored value of a key, read from the file on disk.
    std::optional<JSONValue> stored(std::string_view key) const {
        auto document = JSONValue::parse(readFile(settingsFile));
        if (!document) return std::nullopt;
        const JSONValue* value = (*document)[key];
        return value ? std::optional<JSONValue>(*value) : std::nullopt;
    }
    std::string fileText() const { return std::filesystem::exists(settingsFile) ? readFile(settingsFile) : ""; }

    std::unique_ptr<QWidget> pane(SettingsPane which) {
        SettingsPanes::Context context{environment, selection, &hotKeys, {}};
        std::unique_ptr<QWidget> view(SettingsPanes::make(which, context));
        view->resize(560, 900);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }

    // Renders a view into the test output folder for a look.
    static void render(QWidget& view, const QString& name) {
        QDir dir(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/settings"));
        dir.mkpath(QStringLiteral("."));
        QCoreApplication::processEvents();
        view.grab().save(dir.filePath(name + QStringLiteral(".png")));
    }
};

// Drives a control as a user would: a click on a switch or button, a choice
// in a picker, a slider moved, a stepper set.
inline void click(QAbstractButton* button) {
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCoreApplication::processEvents();
}
inline void choose(QComboBox* box, int index) {
    ASSERT_TRUE(box);
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
    QCoreApplication::processEvents();
}

// Drags a row of the list by `grip` (a widget of that row) with the mouse,
// in steps as a hand moves, and lets it go in front of the row at `offset`
// (the row count for below the last row).
inline void dragRow(SettingsReorderList* list, QWidget* grip, int offset) {
    ASSERT_TRUE(list && grip);
    QWidget* viewport = list->viewport();
    QPoint start = grip->mapTo(viewport, grip->rect().center());
    QPoint end;
    if (offset < list->count())
        end = {start.x(), list->visualItemRect(list->item(offset)).top() + 3};
    else
        end = {start.x(), list->visualItemRect(list->item(list->count() - 1)).bottom() - 3};
    // The widget under the pointer takes the press and, grabbing the mouse, every move after it.
    auto local = [&](QPoint p) { return grip->mapFrom(viewport, p); };
    QTest::mousePress(grip, Qt::LeftButton, {}, local(start));
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(grip, local(start + (end - start) * step / 4));
    EXPECT_EQ(list->dropOffset(), offset) << "the line shows where the row lands";
    QTest::mouseRelease(grip, Qt::LeftButton, {}, local(end));
    EXPECT_EQ(list->dropOffset(), -1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

}  // namespace brimlet::test
