/*
 * Gives tests of the task views a TaskStore and a FocusController that share one temporary folder,
 * one set of in-memory settings and one clock the test can move. Helpers put tasks into the store
 * and draw a widget to an image file.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QWidget>
#include <memory>

#include "app/focus/FocusController.h"
#include "app/tasks/TaskStore.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletCommand.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {

// The task views over a store with a fixed clock and zone: Wednesday
// 16 December 2026, 10:00 in Berlin, in an English (United States) locale.
struct TaskViewsFixture : ::testing::Test {
    PlatformFakes fakes;
    TempDir folder;
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{defaults};
    BrimletDataStore data{JSONFileStore(folder.path())};
    Date now = at(16, 10);
    // Declared after the data, settings and time they use, so they are destroyed first.
    std::unique_ptr<TaskStore> store;
    std::unique_ptr<FocusController> focus;

    static Calendar berlin() { return Calendar("Europe/Berlin", "en_US"); }
    static Date at(int day, int hour, int minute = 0) { return *berlin().date(2026, 12, day, hour, minute); }

    void SetUp() override {
        store = std::make_unique<TaskStore>(data, *defaults);
        store->clock = [this] { return now; };
        store->calendar = [] { return berlin(); };
        focus = std::make_unique<FocusController>(data, prefs, FocusController::TaskSource{}, [this] { return now; });
    }

    // A task saved through the store; `change` fills in its dates.
    TaskItem add(const std::string& title, const std::function<void(TaskItem&)>& change = {}) {
        // Goes through mutate, so the title is stored as given and no day or time is read out of
        // it. The returned item is a copy and does not follow later changes.
        TaskItem item(makeUUIDString(), title, false, at(15, 9));
        if (change) change(item);
        store->mutate(false, [&](std::vector<TaskItem>& tasks) { tasks.push_back(item); });
        return item;
    }
    TaskItem today(const std::string& title) {
        return add(title, [](TaskItem& t) { t.day = at(16, 0); });
    }

    static QString outputPath(const QString& name) {
        QDir dir(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/tasks"));
        dir.mkpath(QStringLiteral("."));
        return dir.filePath(name);
    }
    // The widget drawn at twice the scale on the panel's black.
    static void save(QWidget& widget, const QString& name) {
        // The extra 32 pixels are a margin of 8 units per side at scale 2: a 100 by 50 widget
        // gives 232 by 132 pixels.
        QImage image(widget.size() * 2 + QSize(32, 32), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::black);
        QPainter p(&image);
        // Without the window background flag, the black fill shows through.
        widget.render(&p, QPoint(8, 8), QRegion(), QWidget::DrawChildren);
        p.end();
        ASSERT_TRUE(image.save(outputPath(name)));
    }
};

}  // namespace brimlet::test
