#include <gtest/gtest.h>

#include <set>

#include "core/items/ScreenshotLogic.h"

namespace brimlet {
namespace {

TEST(ScreenshotLogic, TheDesktopsScreenshotNamesAreRecognised) {
    struct Case {
        const char* name;
        bool screenshot;
    };
    const Case cases[] = {
        {"Screenshot from 2024-05-01 10-11-12.png", true},  // GNOME
        {"Screenshot From 2024-05-01 10-11-12.png", true},  // GNOME, title case
        {"Screenshot_20240501_101112.png", true},           // Spectacle
        {"Screenshot_2024-05-01_10-11-12.jpg", true},       // Xfce
        {"Screenshot 2024-05-01 at 10.11.12.PNG", true},    // upper-case extension
        {"Screenshot.png", true},                           // a bare name
        {"screenshot-1.webp", true},                        //
        {"Deepin Screenshot_select area_20240501101112.png", true},
        {"Bildschirmfoto vom 2024-05-01 10-11-12.png", true},  // translated
        {"Capture d\u2019\u00e9cran du 2024-05-01 10-11-12.png", true},
        {"Captura de pantalla de 2024-05-01 10-11-12.png", true},
        {"\u30b9\u30af\u30ea\u30fc\u30f3\u30b7\u30e7\u30c3\u30c8\u3000 2024-05-01.png", true},
        {"2024-05-01-101112_1920x1080_scrot.png", true},  // scrot
        {"ksnip_20240501-101112.png", true},              // ksnip
        {"2024-05-01_10-11.png", true},                   // Flameshot
        {"2024-05-01_10-11-12.png", true},
        // Not screenshots:
        {"Screenshots.png", false},  // another word
        {"screenshotting-guide.png", false},
        {"holiday.png", false},
        {"Screenshot from 2024-05-01.txt", false},
        {"Screenshot from 2024-05-01.png.part", false},  // still being written
        {".Screenshot_20240501_101112.png", false},      // hidden
        {"2024-05-01_10-1.png", false},
        {"2024-05-01 10-11.png", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ScreenshotLogic::isScreenshotName(c.name), c.screenshot) << c.name;
}

TEST(ScreenshotLogic, OnlyTheNewestFortyAreListedNewestFirst) {
    std::vector<ScreenshotLogic::Entry> entries;
    for (int i = 0; i < 45; ++i)
        entries.push_back({"/s/" + std::to_string(i) + ".png", Date::fromSecondsSince1970(1000 + i * 10)});
    // Two with the same date keep one order, whatever order they came in.
    entries.push_back({"/s/b.png", Date::fromSecondsSince1970(5000)});
    entries.push_back({"/s/a.png", Date::fromSecondsSince1970(5000)});
    auto listed = ScreenshotLogic::newest(entries);
    ASSERT_EQ(listed.size(), ScreenshotLogic::limit);
    EXPECT_EQ(listed[0], "/s/b.png");
    EXPECT_EQ(listed[1], "/s/a.png");
    EXPECT_EQ(listed[2], "/s/44.png");
    EXPECT_EQ(listed.back(), "/s/7.png");  // 0 to 6 are the oldest
    std::reverse(entries.begin(), entries.end());
    EXPECT_EQ(ScreenshotLogic::newest(entries), listed);
    EXPECT_TRUE(ScreenshotLogic::newest({}).empty());
}

TEST(ScreenshotLogic, OnlyANewNewestScreenshotAfterTheFirstListingIsReported) {
    const std::vector<std::string> shots = {"/s/new.png", "/s/old.png"};
    EXPECT_EQ(ScreenshotLogic::reported(shots, {}, false), std::nullopt);  // there before the start
    EXPECT_EQ(ScreenshotLogic::reported(shots, {"/s/old.png"}, true), "/s/new.png");
    EXPECT_EQ(ScreenshotLogic::reported(shots, {"/s/old.png", "/s/new.png"}, true), std::nullopt);
    // Trashing the newest brings back one that was known: nothing to report.
    EXPECT_EQ(ScreenshotLogic::reported({"/s/old.png"}, {"/s/old.png", "/s/new.png"}, true), std::nullopt);
    EXPECT_EQ(ScreenshotLogic::reported({}, {}, true), std::nullopt);
}

TEST(ScreenshotLogic, TheFolderIsTheSettingElseScreenshotsInPictures) {
    auto folders = [](std::set<std::string> existing) {
        return [existing](const std::string& path) { return existing.contains(path); };
    };
    const std::string dirs = "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    // A setting that names a folder, also through "~".
    EXPECT_EQ(ScreenshotLogic::folder("~/Shots/", dirs, "/home/me", folders({"/home/me/Shots"})), "/home/me/Shots");
    EXPECT_EQ(ScreenshotLogic::folder("/data/shots", dirs, "/home/me", folders({"/data/shots"})), "/data/shots");
    // A setting that names nothing, or a file, or is relative, falls back.
    EXPECT_EQ(ScreenshotLogic::folder("~/Missing", dirs, "/home/me", folders({})), "/home/me/Bilder/Screenshots");
    EXPECT_EQ(ScreenshotLogic::folder("Shots", dirs, "/home/me", folders({"Shots"})), "/home/me/Bilder/Screenshots");
    EXPECT_EQ(ScreenshotLogic::folder("", std::nullopt, "/home/me/", folders({})), "/home/me/Pictures/Screenshots");
    // A Pictures entry that is the home folder turns it off: the default then.
    EXPECT_EQ(ScreenshotLogic::folder(std::nullopt, "XDG_PICTURES_DIR=\"$HOME/\"", "/home/me", folders({})),
              "/home/me/Pictures/Screenshots");
    EXPECT_EQ(ScreenshotLogic::folder(std::nullopt, "XDG_PICTURES_DIR=\"/srv/pics\"", "/home/me", folders({})),
              "/srv/pics/Screenshots");
    // The Pictures folder itself is listed beside the default, never beside a chosen folder.
    EXPECT_EQ(ScreenshotLogic::alsoListed(std::nullopt, dirs, "/home/me", folders({})), "/home/me/Bilder");
    EXPECT_EQ(ScreenshotLogic::alsoListed("~/Missing", dirs, "/home/me", folders({})), "/home/me/Bilder");
    EXPECT_EQ(ScreenshotLogic::alsoListed("~/Shots", dirs, "/home/me", folders({"/home/me/Shots"})), std::nullopt);
}

}  // namespace
}  // namespace brimlet
