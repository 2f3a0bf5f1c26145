// The snapshot mode through the executables users start, in a private home.
#include <gtest/gtest.h>

#include <QImageReader>
#include <QString>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/panel/BrimletMetrics.h"
#include "core/panel/BrimletViewModel.h"
#include "core/settings/SettingTypes.h"
#include "core/storage/JSONValue.h"
#include "support/TestSupport.h"

using namespace brimlet;
using brimlet::test::readFile;
using brimlet::test::runProcess;
using brimlet::test::TempDir;
using brimlet::test::writeFile;
namespace fs = std::filesystem;

namespace {

const std::string kExecutable = BRIMLET_EXECUTABLE;

// The 52 scenes and their panel sizes, in the order they are drawn.
std::vector<std::pair<std::string, PanelSize>> expectedScenes() {
    const std::vector<std::string> tabs = {"home",      "tray",  "calendar", "tasks",     "notes", "focus",
                                           "clipboard", "saved", "mirror",   "shortcuts", "agents"};
    // The count adds up as 2 here, 11 regular, 11 compact, 1 large and 11 window scenes, which
    // makes 36, and then 16 single ones, counting the three task modes, for 52 in all. A new tab
    // adds a scene to three of the loops and so changes the total by three.
    std::vector<std::pair<std::string, PanelSize>> scenes = {{"regular-home-idle", PanelSize::regular},
                                                             {"closed-playing", PanelSize::regular}};
    for (const auto& tab : tabs) scenes.push_back({"regular-" + tab, PanelSize::regular});
    for (const auto& tab : tabs) scenes.push_back({"compact-" + tab, PanelSize::compact});
    scenes.push_back({"large-home", PanelSize::large});
    for (const auto& tab : tabs) scenes.push_back({"window-regular-" + tab, PanelSize::regular});
    scenes.push_back({"window-compact-agents", PanelSize::compact});
    for (const char* mode : {"today", "week", "inbox"})
        scenes.push_back({std::string("window-regular-tasks-") + mode, PanelSize::regular});
    scenes.push_back({"window-compact-tasks-week", PanelSize::compact});
    scenes.push_back({"window-regular-saved-screenshots", PanelSize::regular});
    // Closed scenes have a size as well: their images are checked against the full window of the
    // regular panel, not against the small closed shape.
    scenes.push_back({"closed-agent-approval", PanelSize::regular});
    scenes.push_back({"window-regular-agents-sessions", PanelSize::regular});
    scenes.push_back({"window-large-agents-sessions", PanelSize::large});
    scenes.push_back({"closed-agent-working", PanelSize::regular});
    scenes.push_back({"regular-home-all-widgets", PanelSize::regular});
    scenes.push_back({"large-home-all-widgets", PanelSize::large});
    scenes.push_back({"window-regular-home-weather", PanelSize::regular});
    scenes.push_back({"window-compact-home-weather", PanelSize::compact});
    scenes.push_back({"closed-focus", PanelSize::regular});
    scenes.push_back({"regular-focus-running", PanelSize::regular});
    return scenes;
}

// The panel window of a size around the 185 × 32 cut-out, in pixels at scale 2.
QSize expectedPixels(PanelSize size) {
    Size2D panel = BrimletViewModel::panelSizeFor(size, {185, 32});
    // The shadow needs room on the left, the right and below, but not above, so the padding counts
    // twice in the width and once in the height. Rounding comes before doubling: a width of 300.4
    // gives 300 and then 600 pixels, where doubling first would give 601.
    return QSize(static_cast<int>(std::lround(panel.width + 2 * BrimletMetrics::shadowPadding)) * 2,
                 static_cast<int>(std::lround(panel.height + BrimletMetrics::shadowPadding)) * 2);
}

// A private home: its own config, data and a scratch data folder.
struct Home {
    // Has to stay the first member, because the paths below are initialised from it.
    TempDir dir;
    fs::path config = dir / "config";
    fs::path dataHome = dir / "data";
    fs::path scratch = dir / "scratch";
    // These are only paths; nothing here creates the folders, so a test can tell from their
    // absence that a run wrote nothing.
    fs::path output = dir / "out";

    std::map<std::string, std::optional<std::string>> env(std::optional<std::string> dataDir) const {
        // An empty optional removes the variable, which is a different case from setting it to an
        // empty string. Taking away DISPLAY and QT_QPA_PLATFORM makes the run manage without an X
        // display or a platform choice inherited from the test's environment.
        return {{"HOME", dir.path().string()},        {"XDG_CONFIG_HOME", config.string()},
                {"XDG_DATA_HOME", dataHome.string()}, {"BRIMLETBRIMLET_DATA_DIR", dataDir},
                {"QT_QPA_PLATFORM", std::nullopt},    {"DISPLAY", std::nullopt}};
    }
};

std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> result;
    std::error_code error;
    // With the error code a missing folder gives an empty set and does not throw. The set also
    // sorts the names, so the order of the directory listing does not matter.
    for (const auto& entry : fs::directory_iterator(folder, error)) result.insert(entry.path().filename().string());
    return result;
}

}  // namespace

TEST(SnapshotMode, RendersTheFiftyTwoScenesFromSampleDataAndLeavesTheUsersSettingsAlone) {
    Home home;
    // The user's own settings and data, which the run must not touch.
    const std::string settings = "{\n  \"panelSize\": \"large\",\n  \"tasks.mode\": \"inbox\"\n}\n";
    // The values differ from those the run leaves in its own suite, "large" against "regular" and
    // "inbox" against "today", so a mix-up in either direction shows below.
    writeFile(home.config / "BrimletBrimlet" / "app.brimletbrimlet.json", settings);
    writeFile(home.dataHome / "BrimletBrimlet" / "tasks.json", "[]");

    auto run = runProcess(kExecutable, {"--snapshot", home.output.string()}, {}, home.env(home.scratch.string()));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Rendered 52 snapshots to " + home.output.string() + "\n");
    EXPECT_EQ(run.err.find("Could not render"), std::string::npos) << run.err;

    auto scenes = expectedScenes();
    // Checks the list above, not the program: a scene added to only one of them should fail here
    // with a clear count.
    ASSERT_EQ(scenes.size(), 52u);
    std::set<std::string> expectedFiles;
    for (const auto& [name, size] : scenes) {
        expectedFiles.insert(name + ".png");
        QImageReader reader(QString::fromStdString((home.output / (name + ".png")).string()));
        EXPECT_EQ(reader.format(), "png") << name;
        QImage image = reader.read();
        // Stops here because the size and pixel checks below mean nothing on a null image.
        ASSERT_FALSE(image.isNull()) << name << ": " << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), expectedPixels(size)) << name;
        // The backdrop's grey shows at the bottom left, below the panel's shadow.
        QColor corner = image.pixelColor(0, image.height() - 1);
        // The tolerance lets a red value from 95 to 109 out of 255 pass.
        EXPECT_NEAR(corner.redF(), 0.4, 0.03) << name;
    }
    // Compares the whole folder, so a stray file fails the test just as a missing one does.
    EXPECT_EQ(names(home.output), expectedFiles);

    // The user's settings and data are as they were; the run's own live in
    // the snapshot suite.
    EXPECT_EQ(readFile(home.config / "BrimletBrimlet" / "app.brimletbrimlet.json"), settings);
    EXPECT_EQ(readFile(home.dataHome / "BrimletBrimlet" / "tasks.json"), "[]");
    // Exactly two files: the user's own settings and the suite of the run.
    EXPECT_EQ(names(home.config / "BrimletBrimlet"),
              (std::set<std::string>{"app.brimletbrimlet.json", "app.brimletbrimlet.snapshots.json"}));
    auto suite = JSONValue::parse(readFile(home.config / "BrimletBrimlet" / "app.brimletbrimlet.snapshots.json"));
    ASSERT_TRUE(suite.has_value());
    // Gives nullopt both for a missing key and for a value that is not a string, so either one
    // fails the comparison below without a null dereference.
    auto text = [&](const char* key) { return (*suite)[key] ? (*suite)[key]->stringValue() : std::nullopt; };
    EXPECT_EQ(text("tasks.mode"), "today");
    EXPECT_EQ(text("saved.mode"), "bookmarks");
    EXPECT_EQ(text("panelSize"), "regular");

    // The sample data went into the scratch folder.
    auto tasks = JSONValue::parse(readFile(home.scratch / "tasks.json"));
    ASSERT_TRUE(tasks.has_value());
    // Guards the dereference in the next check.
    ASSERT_TRUE(tasks->asArray());
    EXPECT_EQ(tasks->asArray()->size(), 11u);
    for (const char* file : {"Meeting notes.txt", "Budget 2027.csv", "Screenshots.zip"})
        EXPECT_EQ(readFile(home.scratch / "SampleFiles" / file), "sample") << file;
    EXPECT_EQ(names(home.scratch / "SampleScreenshots"),
              (std::set<std::string>{"Screenshot 1.png", "Screenshot 2.png", "Screenshot 3.png"}));

    // A second run into the same folders is welcome: the folder is its own now.
    auto again = runProcess(kExecutable, {"--snapshot", home.output.string()}, {}, home.env(home.scratch.string()));
    // The scratch folder is no longer empty at this point, so this also shows that files left by
    // an earlier run do not count as foreign ones.
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, run.out);
    // The same set as before: the second run leaves no extra copies under other names.
    EXPECT_EQ(names(home.output), expectedFiles);
}

// Runs six bad command lines or data folders through both executables. Each run must exit with
// status 2, explain itself on the error stream and print nothing to standard output; the state of
// the disk is checked once after all twelve runs.
TEST(SnapshotMode, RefusesWithoutAFolderOrWithADataFolderThatIsNotItsOwn) {
    Home home;
    fs::path usersOwn = home.dataHome / "BrimletBrimlet";
    // Gives the application's own folder a file, so the test can see afterwards that a refused run
    // neither changed the listing nor added sample data.
    writeFile(usersOwn / "tasks.json", "[]");
    fs::path someoneElses = home.dir / "photos";
    writeFile(someoneElses / "holiday.jpg", "jpeg");
    const std::string usage = "Usage: BrimletBrimlet --snapshot <output folder>\n";
    const std::string unset =
        "Set BRIMLETBRIMLET_DATA_DIR to an empty folder first: snapshot mode writes sample data there.\n";

    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::optional<std::string> dataDir;
        // Only the start of the message is compared, as the program may add more after it.
        std::string errStart;
    };
    const std::string out = home.output.string();
    // The first case puts --snapshot last, so no folder follows it. The respelt path goes through
    // "x" and back, and "x" is not created here, so the program has to resolve the path before
    // comparing; a plain comparison of the strings would take it for another folder.
    const std::vector<Case> cases = {
        {"no folder after the option", {"--open", "--snapshot"}, home.scratch.string(), usage},
        {"data folder unset", {"--snapshot", out}, std::nullopt, unset},
        {"data folder empty", {"--snapshot", out}, "", unset},
        {"the user's own data folder",
         {"--snapshot", out},
         usersOwn.string(),
         "BRIMLETBRIMLET_DATA_DIR names the application's own data folder"},
        {"the same, spelt another way",
         {"--snapshot", out},
         (home.dataHome / "x" / ".." / "BrimletBrimlet").string(),
         "BRIMLETBRIMLET_DATA_DIR names the application's own data folder"},
        {"a folder of someone else's files",
         {"--snapshot", out},
         someoneElses.string(),
         "BRIMLETBRIMLET_DATA_DIR (" + someoneElses.string() + ") holds files that snapshot mode did not write"},
    };
    // Both executables check before anything is written.
    const std::string appExecutable = fs::path(kExecutable).replace_filename("brimletbrimlet-app").string();
    for (const std::string& executable : {kExecutable, appExecutable}) {
        for (const Case& c : cases) {
            auto run = runProcess(executable, c.arguments, {}, home.env(c.dataDir));
            EXPECT_EQ(run.status, 2) << c.what << " " << executable;
            // When the output is shorter than the expected start, substr returns what there is,
            // and the comparison fails without throwing.
            EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart) << c.what << " " << executable;
            EXPECT_EQ(run.out, "") << c.what;
        }
    }
    // All twelve runs share one home, so a folder left behind by any of them shows here. The
    // config folder counts too: a refusal must come before a settings file is created.
    EXPECT_FALSE(fs::exists(home.output));
    EXPECT_FALSE(fs::exists(home.scratch));
    EXPECT_FALSE(fs::exists(home.config));
    EXPECT_EQ(names(usersOwn), std::set<std::string>{"tasks.json"});
    // The foreign folder still holds its one file, with no sample data beside it.
    EXPECT_EQ(names(someoneElses), std::set<std::string>{"holiday.jpg"});
}
