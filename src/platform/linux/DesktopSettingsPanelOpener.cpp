/*
 * Opens a page of the desktop's own settings program. openPanel reads the desktop from the
 * environment, launchFor maps it and the panel's name to a program and an argument, and the
 * program is started only if it is found on the search path. A desktop, panel or program that
 * isn't known ends in false with nothing started.
 */
#include "platform/linux/DesktopSettingsPanelOpener.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace brimlet {

namespace {

// Ignores case by lowering copies of both. The cast is needed because tolower is undefined for
// negative char values.
bool contains(std::string_view haystack, std::string_view needle) {
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    std::string h(haystack), n(needle);
    std::transform(h.begin(), h.end(), h.begin(), lower);
    std::transform(n.begin(), n.end(), n.begin(), lower);
    return h.find(n) != std::string::npos;
}

}  // namespace

// The variable may hold a list such as "ubuntu:GNOME", so finding the name within it is enough. An
// unset variable gives other.
DesktopSettingsPanelOpener::Desktop DesktopSettingsPanelOpener::currentDesktop() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    std::string_view name = desktop ? desktop : "";
    if (contains(name, "gnome") || contains(name, "unity") || contains(name, "budgie")) return Desktop::gnome;
    if (contains(name, "kde")) return Desktop::kde;
    return Desktop::other;
}

// The same panel has a different argument on each desktop: "accessibility" is universal-access on
// GNOME and kcm_access on KDE. "camera" is only in the GNOME table, so on KDE it gives nothing.
std::optional<DesktopSettingsPanelOpener::Launch> DesktopSettingsPanelOpener::launchFor(Desktop desktop,
                                                                                        std::string_view panel) {
    using Entry = std::pair<std::string_view, std::string_view>;
    static constexpr std::array<Entry, 6> kGnome = {{{"camera", "camera"},
                                                     {"location", "location"},
                                                     {"notifications", "notifications"},
                                                     {"accessibility", "universal-access"},
                                                     {"online-accounts", "online-accounts"},
                                                     {"privacy", "privacy"}}};
    static constexpr std::array<Entry, 4> kKDE = {{{"notifications", "kcm_notifications"},
                                                   {"accessibility", "kcm_access"},
                                                   {"online-accounts", "kcm_kaccounts"},
                                                   {"privacy", "kcm_activities"}}};
    // Generic in the table because the two arrays differ in size and so in type.
    auto find = [&](const auto& table, std::string_view program) -> std::optional<Launch> {
        for (auto [name, argument] : table)
            if (name == panel) return Launch{std::string(program), std::string(argument)};
        return std::nullopt;
    };
    switch (desktop) {
        case Desktop::gnome:
            return find(kGnome, "gnome-control-center");
        case Desktop::kde:
            return find(kKDE, "systemsettings");
        case Desktop::other:
            break;
    }
    return std::nullopt;
}

// True means that the program was started, not that it showed the panel, since nothing waits for
// it.
bool DesktopSettingsPanelOpener::openPanel(const std::string& panel) {
    auto launch = launchFor(currentDesktop(), panel);
    if (!launch) return false;
    QString program = QStandardPaths::findExecutable(QString::fromStdString(launch->program));
    if (program.isEmpty()) return false;
    // An argument list, never a shell.
    return QProcess::startDetached(program, {QString::fromStdString(launch->argument)});
}

}  // namespace brimlet
