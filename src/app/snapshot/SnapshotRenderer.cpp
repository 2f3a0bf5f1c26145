#include "app/snapshot/SnapshotRenderer.h"

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/agents/AgentMonitor.h"
#include "app/focus/FocusController.h"
#include "app/items/ScreenshotWatcher.h"
#include "app/kit/Theme.h"
#include "app/panel/BrimletPanes.h"
#include "app/panel/BrimletRootView.h"
#include "app/panel/NowPlayingService.h"
#include "app/shell/AppServices.h"
#include "app/shell/AppViews.h"
#include "app/snapshot/SnapshotBackends.h"
#include "app/weather/WeatherService.h"
#include "core/panel/BrimletViewModel.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "core/shell/SnapshotCommand.h"
#include "core/snapshot/SnapshotSamples.h"
#include "core/storage/BrimletDataStore.h"
#include "platform/Platform.h"
#include "platform/linux/vdir/VdirStoreRoot.h"

namespace brimlet::SnapshotRenderer {

namespace fs = std::filesystem;

namespace {

QSize pointSize(const BrimletViewModel& vm) {
    Size2D size = vm.windowSize();
    return {static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height))};
}

// A linear gradient across `rect` along `degrees` (counter-clockwise from the
// x axis, y up), reaching both corners it points between.
QLinearGradient gradient(const QRectF& rect, double degrees, const QColor& from, const QColor& to) {
    double radians = degrees * M_PI / 180;
    double dx = std::cos(radians), dy = -std::sin(radians);
    double half = (std::abs(dx) * rect.width() + std::abs(dy) * rect.height()) / 2;
    QPointF centre = rect.center();
    QLinearGradient g(centre - QPointF(dx, dy) * half, centre + QPointF(dx, dy) * half);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}

// The red frame that marks the camera cut-out over the panel.
class CutOutMark : public QWidget {
public:
    CutOutMark(Size2D cutOut, QWidget* parent) : QWidget(parent), cutOut_(cutOut) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor red(255, 59, 48);
        red.setAlphaF(0.85f);
        p.setPen(QPen(red, 1));
        p.setBrush(Qt::NoBrush);
        QRectF frame((width() - cutOut_.width) / 2, 0, cutOut_.width, cutOut_.height);
        p.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));  // inside the frame
    }

private:
    Size2D cutOut_;
};

// One panel picture: a grey backdrop, the panel's root view, the cut-out mark.
class Picture : public QWidget {
public:
    Picture(BrimletViewModel& vm, AppServices& services, QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(pointSize(vm));
        root_ = new BrimletRootView(vm, *services.live, this);
        root_->setGeometry(rect());
        root_->setShadowEnabled(true);
        root_->finishAnimations();
        auto* mark = new CutOutMark(vm.brimletSize(), this);
        mark->setGeometry(rect());
        mark->raise();
    }

    BrimletRootView* root() const { return root_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient backdrop(0, 0, 0, height());
        backdrop.setColorAt(0, QColor::fromRgbF(0.62f, 0.62f, 0.62f));
        backdrop.setColorAt(1, QColor::fromRgbF(0.4f, 0.4f, 0.4f));
        p.fillRect(rect(), backdrop);
    }

private:
    BrimletRootView* root_;
};

QImage renderAtScale(QWidget& view) {
    QSize size = view.size();
    if (size.isEmpty()) return {};
    // The backdrop is opaque: no alpha channel to encode.
    QImage image(size * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::black);
    view.render(&image);
    return image;
}

// Lets posted layout and paint work run, with no window on any screen.
void settle(QWidget& view) {
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (auto* picture = dynamic_cast<Picture*>(&view)) picture->root()->finishAnimations();
}

bool writePNG(const QImage& image, const QString& file) {
    // Light compression: encoding is most of a scene's time.
    return !image.isNull() && image.save(file, "PNG", 80);
}

// Windows far off every screen that share one wait: each gets its four rounds
// of layout and events before it is captured, whatever else waits beside it.
class WindowBatch {
public:
    void add(std::unique_ptr<QWidget> view, QSize size, std::function<void(QImage)> done) {
        auto window = std::make_unique<QWidget>(
            nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        view->setParent(window.get());
        view->setGeometry(0, 0, size.width(), size.height());
        window->resize(size);
        window->move(-20000, -20000);
        window->show();
        view->show();
        entries_.push_back({std::move(window), view.release(), std::move(done)});
    }

    bool isEmpty() const { return entries_.empty(); }

    void finish() {
        if (entries_.empty()) return;
        for (int round = 0; round < 4; ++round) {
            for (auto& entry : entries_) layOut(*entry.view);
            QEventLoop loop;
            QTimer::singleShot(150, &loop, &QEventLoop::quit);
            loop.exec();
        }
        for (auto& entry : entries_) {
            if (auto* picture = dynamic_cast<Picture*>(entry.view)) picture->root()->finishAnimations();
            QImage image = renderAtScale(*entry.view);
            entry.window->hide();
            entry.done(std::move(image));
        }
        entries_.clear();
    }

private:
    static void layOut(QWidget& view) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view.updateGeometry();
    }

    struct Entry {
        std::unique_ptr<QWidget> window;
        QWidget* view;  // owned by the window
        std::function<void(QImage)> done;
    };
    std::vector<Entry> entries_;
};

// The names of what a scene shows but no area has built yet.
std::vector<std::string> missingViews(const Preferences& prefs, std::optional<BrimletTab> tab) {
    std::vector<std::string> missing;
    if (!tab) return missing;
    if (*tab != BrimletTab::home) {
        if (!BrimletPanes::hasTabPane(*tab))
            missing.push_back("the " + std::string(BrimletTabInfo::title(*tab)) + " tab");
        return missing;
    }
    for (HomeWidget widget : prefs.homeWidgets())
        if (!BrimletPanes::hasHomeWidget(widget))
            missing.push_back("the home tab's " + std::string(rawValue(widget)) + " widget");
    return missing;
}

struct Scene {
    std::string name;
    PanelSize size;
    std::optional<BrimletTab> tab;
    bool inWindow;
    // A state change made just before the scene.
    std::function<void()> before = {};
    // Whether open views follow that change at once (so a window that waits
    // beside this one would show it too). The Tasks and Saved tabs read their
    // modes when they are built.
    bool viewsFollow = false;
};

std::vector<Scene> sceneTable(AppServices& services, const fs::path& dataFolder) {
    Preferences& prefs = services.prefs;
    DefaultsStore& defaults = prefs.defaults();
    auto setMode = [&defaults](std::string_view key, std::string_view mode) {
        defaults.set(key, JSONValue(std::string(mode)));
    };
    std::vector<Scene> scenes;
    scenes.push_back({"regular-home-idle", PanelSize::regular, BrimletTab::home, false});
    scenes.push_back({"closed-playing", PanelSize::regular, std::nullopt, false, [&services] {
                          services.media->apply("Neon Skyline", "The Midnight Hours", "Afterglow", 243, 75, true, 1);
                          services.media->setArtwork(sampleArtwork());
                      }});
    bool first = true;
    for (BrimletTab tab : allCases<BrimletTab>()) {
        Scene scene{"regular-" + std::string(rawValue(tab)), PanelSize::regular, tab, false};
        if (first)
            scene.before = [&services, dataFolder] {
                if (services.agents) services.agents->loadSnapshotSample();
                if (services.weather)
                    services.weather->loadSnapshotSample(SnapshotSamples::weather(Date::now(), Calendar::current()));
                // The screenshot strip shows these; its watcher is never started here.
                std::vector<std::string> shots;
                for (const fs::path& shot : sampleScreenshots(dataFolder)) shots.push_back(shot.string());
                if (services.screenshots) services.screenshots->setShots(std::move(shots));
            };
        first = false;
        scenes.push_back(std::move(scene));
    }
    for (BrimletTab tab : allCases<BrimletTab>())
        scenes.push_back({"compact-" + std::string(rawValue(tab)), PanelSize::compact, tab, false});
    scenes.push_back({"large-home", PanelSize::large, BrimletTab::home, false});
    for (BrimletTab tab : allCases<BrimletTab>())
        scenes.push_back({"window-regular-" + std::string(rawValue(tab)), PanelSize::regular, tab, true});
    scenes.push_back({"window-compact-agents", PanelSize::compact, BrimletTab::agents, true});
    for (std::string_view mode : {"today", "week", "inbox"})
        scenes.push_back({"window-regular-tasks-" + std::string(mode), PanelSize::regular, BrimletTab::tasks, true,
                          [setMode, mode] { setMode("tasks.mode", mode); }});
    scenes.push_back({"window-compact-tasks-week", PanelSize::compact, BrimletTab::tasks, true,
                      [setMode] { setMode("tasks.mode", "week"); }});
    scenes.push_back({"window-regular-saved-screenshots", PanelSize::regular, BrimletTab::saved, true,
                      [setMode] { setMode("saved.mode", "screenshots"); }});
    scenes.push_back({"closed-agent-approval", PanelSize::regular, std::nullopt, false, [setMode] {
                          setMode("saved.mode", "bookmarks");
                          setMode("tasks.mode", "today");
                      }});
    scenes.push_back({"window-regular-agents-sessions", PanelSize::regular, BrimletTab::agents, true,
                      [&services] {
                          if (services.agents) services.agents->clearApprovalsForSnapshot();
                      },
                      true});
    scenes.push_back({"window-large-agents-sessions", PanelSize::large, BrimletTab::agents, true});
    scenes.push_back({"closed-agent-working", PanelSize::regular, std::nullopt, false});
    scenes.push_back({"regular-home-all-widgets", PanelSize::regular, BrimletTab::home, false, [&prefs] {
                          std::vector<HomeWidget> all;
                          for (HomeWidget widget : allCases<HomeWidget>()) all.push_back(widget);
                          prefs.setHomeWidgets(all);
                      }});
    scenes.push_back({"large-home-all-widgets", PanelSize::large, BrimletTab::home, false});
    scenes.push_back({"window-regular-home-weather", PanelSize::regular, BrimletTab::home, true,
                      [&prefs] {
                          prefs.setHomeWidgets({HomeWidget::weather, HomeWidget::media, HomeWidget::tasks});
                      },
                      true});
    scenes.push_back({"window-compact-home-weather", PanelSize::compact, BrimletTab::home, true});
    scenes.push_back({"closed-focus", PanelSize::regular, std::nullopt, false, [&services] {
                          if (services.focus) services.focus->start(25, std::string("Deep work"));
                      }});
    scenes.push_back({"regular-focus-running", PanelSize::regular, BrimletTab::focus, false});
    return scenes;
}

// Where a run starts: the Qt platform, the display and the buses.
void prepareEnvironment() {
    // Off screen unless the user chose a platform; then no display is needed,
    // and none of the user's is reached.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
    }
    // No bus is reached: no service of the user's session or system hears of
    // this run.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace

bool render(BrimletViewModel& vm, AppServices& services, bool inWindow, const QString& file) {
    auto picture = std::make_unique<Picture>(vm, services);
    if (!inWindow) {
        settle(*picture);
        return writePNG(renderAtScale(*picture), file);
    }
    QSize size = picture->size();
    return writePNG(captureInWindow(picture.release(), size), file);
}

QImage captureInWindow(QWidget* view, QSize size) {
    QImage result;
    WindowBatch batch;
    batch.add(std::unique_ptr<QWidget>(view), size, [&result](QImage image) { result = std::move(image); });
    batch.finish();
    return result;
}

std::vector<fs::path> sampleScreenshots(const fs::path& dataFolder) {
    fs::path folder = dataFolder / sampleScreenshotsFolder;
    std::error_code error;
    fs::create_directories(folder, error);
    const std::pair<QColor, QColor> colours[] = {
        {QColor(64, 200, 224), QColor(10, 132, 255)},  // teal to blue
        {QColor(255, 55, 95), QColor(255, 159, 10)},   // pink to orange
        {QColor(48, 209, 88), QColor(94, 92, 230)},    // green to indigo
    };
    std::vector<fs::path> written;
    int i = 1;
    for (const auto& [from, to] : colours) {
        QImage image(640, 400, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(image.rect(), gradient(image.rect(), 30, from, to));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.85f));
        p.drawRoundedRect(QRectF(60, 60, 520, 280), 18, 18);
        p.end();
        fs::path file = folder / ("Screenshot " + std::to_string(i++) + ".png");
        if (image.save(QString::fromStdString(file.string()), "PNG")) written.push_back(file);
    }
    return written;
}

QImage sampleArtwork() {
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.fillRect(image.rect(),
               gradient(image.rect(), -45, QColor::fromRgbF(1.0f, 0.45f, 0.35f), QColor::fromRgbF(0.55f, 0.2f, 0.85f)));
    return image;
}

int run(int argc, char** argv) {
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    auto err = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); };
    auto checked = SnapshotCommand::check(arguments, err);
    if (const int* status = std::get_if<int>(&checked)) return *status;
    const SnapshotCommand::Folders folders = std::get<SnapshotCommand::Folders>(checked);
    SnapshotCommand::claimDataFolder(folders.data);
    std::error_code error;
    fs::create_directories(folders.output, error);

    // Every preference of the run lives in the emptied suite, never in the
    // user's own settings.
    std::shared_ptr<DefaultsStore> suite = JSONDefaultsStore::domain(suiteName);
    suite->clear();
    Preferences::setDefaultsOverride(suite);
    // Each scene changes settings: the suite is written once, at the end.
    std::optional<DefaultsBatch> settingsBatch(std::in_place, *suite);

    prepareEnvironment();
    // Every view starts, and stays, in its settled state.
    Theme::setMotionEnabled(false);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrimletBrimlet"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The font the setup script installs, whatever the machine's default.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(QApplication::font().pointSizeF());
    QApplication::setFont(font);

    BrimletDataStore store{JSONFileStore(folders.data)};
    SnapshotSamples::seed(store, Date::now(), Calendar::current());

    Preferences& prefs = Preferences::shared();
    prefs.setClipboardPersist(true);
    std::vector<BrimletTab> tabs;
    for (BrimletTab tab : allCases<BrimletTab>()) tabs.push_back(tab);
    prefs.setEnabledTabs(tabs);
    // The calendars come from a folder of the sample data, never the user's.
    fs::path calendars = folders.data / "SampleCalendars";
    fs::create_directories(calendars, error);
    prefs.defaults().set(VdirStoreRoot::settingKey, JSONValue(calendars.string()));

    SnapshotBackends::install();
    AppServices& services = AppServices::shared();
    AppViews::registerAll(services);

    int written = 0;
    std::vector<Scene> scenes = sceneTable(services, folders.data);
    WindowBatch batch;
    std::vector<std::unique_ptr<BrimletViewModel>> models;
    auto finishBatch = [&] {
        batch.finish();
        models.clear();
    };
    for (const Scene& scene : scenes) {
        // Window scenes wait side by side until a change that open views would
        // follow, or a scene drawn off screen; the panel size is fixed when a
        // view model is made, so sizes may differ within a batch.
        bool joins = scene.inWindow && !batch.isEmpty() && !(scene.before && scene.viewsFollow);
        if (!joins) finishBatch();
        if (scene.before) scene.before();
        prefs.setPanelSize(scene.size);
        auto vm = std::make_unique<BrimletViewModel>(0, brimletSize, true, prefs);
        if (scene.tab) vm->open(*scene.tab);
        for (const std::string& view : missingViews(prefs, scene.tab))
            std::fprintf(stderr, "%s: %s is not built yet; the scene shows its placeholder.\n", scene.name.c_str(),
                         view.c_str());
        QString file = QString::fromStdString((folders.output / (scene.name + ".png")).string());
        std::string name = scene.name;
        auto done = [&written, name, file](const QImage& image) {
            if (writePNG(image, file))
                ++written;
            else
                std::fprintf(stderr, "Could not render %s\n", name.c_str());
        };
        auto picture = std::make_unique<Picture>(*vm, services);
        if (scene.inWindow) {
            QSize size = picture->size();
            batch.add(std::move(picture), size, done);
            models.push_back(std::move(vm));
        } else {
            settle(*picture);
            done(renderAtScale(*picture));
        }
        if (scene.name == "regular-focus-running" && services.focus) services.focus->finish();
    }
    finishBatch();
    settingsBatch.reset();

    std::printf("Rendered %d snapshots to %s\n", written, folders.output.string().c_str());
    std::fflush(stdout);
    // The views go before the services they show; the backends before the application.
    AppViews::unregisterAll();
    Platform::reset();
    return 0;
}

}  // namespace brimlet::SnapshotRenderer
