/*
 * These tests pin how the text of a desktop entry becomes a command to start. The text is parsed
 * into a struct, its Exec line is split into arguments with the field codes filled in, and the
 * launch code then finds the program and, for terminal entries, puts a terminal in front. A
 * separate check decides from an entry's path and executable bit whether it may run at all. The
 * tests pass in the folders, installed programs and terminal as plain values, so results don't
 * depend on the machine.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/items/DesktopEntry.h"

namespace brimlet {
namespace {

// Gives a launchable entry that tests then alter one field at a time. The icon and name matter
// beyond filling space: the %i and %c cases expect exactly these values in the arguments.
DesktopEntry entry(std::string exec, bool terminal = false) {
    DesktopEntry e;
    e.type = "Application";
    e.name = "Text Editor";
    e.icon = "org.gnome.TextEditor";
    e.exec = std::move(exec);
    e.terminal = terminal;
    return e;
}

// The input mixes traps for the parser: a comment, a CRLF after the group header, a translated
// Name[de] that must not replace Name, and a later action group whose own Exec and Name must not
// overwrite the main ones.
TEST(DesktopEntry, ReadsTheMainGroupOnly) {
    auto parsed = DesktopEntry::parse(
        "# a comment\n[Desktop Entry]\r\nType=Application\nName=Files\nName[de]=Dateien\nExec=nautilus --new-window "
        "%U\n"
        "Icon=org.gnome.Nautilus\nTerminal=false\nTryExec=nautilus\nPath=/srv\nMimeType=inode/"
        "directory;x-scheme-handler/"
        "sftp;\n\n[Desktop Action new-window]\nExec=nautilus --evil\nName=New Window\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->type, "Application");
    EXPECT_EQ(parsed->name, "Files");
    EXPECT_EQ(parsed->exec, "nautilus --new-window %U");
    EXPECT_EQ(parsed->tryExec, "nautilus");
    EXPECT_EQ(parsed->path, "/srv");
    EXPECT_EQ(parsed->icon, "org.gnome.Nautilus");
    EXPECT_FALSE(parsed->terminal);
    EXPECT_EQ(parsed->mimeTypes, (std::vector<std::string>{"inode/directory", "x-scheme-handler/sftp"}));
    EXPECT_FALSE(DesktopEntry::parse("[Other]\nExec=x\n"));
    // Hidden=true doesn't stop parsing; refusing such an entry is left to the launch command. The
    // last line also has no newline and must still be read.
    EXPECT_TRUE(DesktopEntry::parse("[Desktop Entry]\nTerminal=true\nHidden=true")->terminal);
}

TEST(DesktopEntry, ExecLinesSplitByTheQuotingRulesWithTheFieldCodes) {
    struct Case {
        const char* exec;
        std::vector<std::string> arguments;
    };
    // File and URL codes vanish because nothing is passed to open: a lone %U leaves no argument,
    // while --open=%f leaves "--open=". %i expands to two arguments, and %c stays one argument
    // although "Text Editor" contains a space. Inside quotes a code is literal text, and "" yields
    // an empty argument.
    const Case cases[] = {
        {"gnome-text-editor %U", {"gnome-text-editor"}},
        {"gimp-2.10 %f", {"gimp-2.10"}},
        {"app --files %F --urls %u", {"app", "--files", "--urls"}},
        {"app --open=%f", {"app", "--open="}},
        {"app %i --class %c", {"app", "--icon", "org.gnome.TextEditor", "--class", "Text Editor"}},
        {"app --entry %k", {"app", "--entry", "/usr/share/applications/te.desktop"}},
        {"app 100%% done", {"app", "100%", "done"}},
        {"app %d %D %n %N %v %m", {"app"}},
        {"\"/opt/My App/run\" --title \"a \\\"quoted\\\" word\"", {"/opt/My App/run", "--title", "a \"quoted\" word"}},
        {"app \"\\$HOME and \\\\ and \\`\"", {"app", "$HOME and \\ and `"}},
        {"app \"\"", {"app", ""}},
        {"app  \t spaced   out", {"app", "spaced", "out"}},
        // No shell: its characters are plain text.
        {"app ; rm -rf ~ && echo $(id) > /tmp/x", {"app", ";", "rm", "-rf", "~", "&&", "echo", "$(id)", ">", "/tmp/x"}},
        {"app \"%f stays\"", {"app", "%f stays"}},
    };
    for (const Case& c : cases) {
        auto arguments = DesktopEntry::arguments(c.exec, entry(c.exec), "/usr/share/applications/te.desktop");
        // Stops here on failure, because reading the value of a failed result below would be
        // undefined.
        ASSERT_TRUE(arguments) << c.exec << ": " << arguments.error();
        EXPECT_EQ(*arguments, c.arguments) << c.exec;
    }
    // Each of these must fail as a whole: an unclosed quote, an unknown escape, an unknown code, a
    // trailing %, %i inside a word, an empty line, a line left with no program once %U is dropped,
    // and a backslash at the very end.
    for (const char* bad :
         {"app \"unclosed", "app \"bad \\q escape\"", "app %z", "app %", "app x%iy", "", "%U", "app \"ends\\"}) {
        EXPECT_FALSE(DesktopEntry::arguments(bad, entry(bad), "/e.desktop")) << bad;
    }
    // Without an icon, %i must drop out entirely; a leftover --icon would take the next argument
    // as its value.
    DesktopEntry noIcon = entry("app %i");
    noIcon.icon.reset();
    EXPECT_EQ(*DesktopEntry::arguments("app %i", noIcon, "/e.desktop"), (std::vector<std::string>{"app"}));
}

TEST(DesktopEntryLaunch, OnlyEntriesOfTheApplicationFoldersOrMarkedExecutableMayRun) {
    // The user's data folder comes first, then the system ones in their given order. The relative
    // entry is dropped and the trailing slash of /opt/x/share/ is not doubled.
    auto folders = DesktopEntryLaunch::applicationFolders("/home/me/.local/share", "/usr/share:/opt/x/share/:relative",
                                                          "/home/me");
    EXPECT_EQ(folders, (std::vector<std::string>{"/home/me/.local/share/applications", "/usr/share/applications",
                                                 "/opt/x/share/applications",
                                                 "/home/me/.local/share/flatpak/exports/share/applications",
                                                 "/var/lib/flatpak/exports/share/applications"}));
    // Flatpak's folders where the variables name them, not twice.
    EXPECT_EQ(DesktopEntryLaunch::applicationFolders(std::nullopt, "/var/lib/flatpak/exports/share:/usr/share",
                                                     "/home/me/"),
              (std::vector<std::string>{"/home/me/.local/share/applications",
                                        "/var/lib/flatpak/exports/share/applications", "/usr/share/applications",
                                        "/home/me/.local/share/flatpak/exports/share/applications"}));
    struct Case {
        const char* path;
        bool executable;
        bool mayRun;
    };
    // The ".." path climbs out to /home/me/Downloads/x.desktop, so it must be resolved before
    // comparing. The "applications-extra" path shows that a folder has to match up to a slash, not
    // just as a text prefix.
    const Case cases[] = {
        {"/usr/share/applications/org.gnome.TextEditor.desktop", false, true},
        {"/usr/share/applications/kde4/kate.desktop", false, true},
        {"/home/me/.local/share/applications/mine.desktop", false, true},
        {"/home/me/Downloads/free-game.desktop", false, false},
        {"/home/me/Downloads/free-game.desktop", true, true},
        {"/usr/share/applications/../../../home/me/Downloads/x.desktop", false, false},
        {"/usr/share/applications-extra/x.desktop", false, false},
        {"/tmp/x.desktop", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopEntryLaunch::mayRun(c.path, folders, c.executable), c.mayRun) << c.path << " " << c.executable;
}

TEST(DesktopEntryLaunch, TheCommandFindsTheProgramAndWrapsTerminalEntries) {
    // A program planted in a relative or empty PATH entry (the folder we happen
    // to run in) is never the one started.
    std::set<std::string> installed = {"/usr/bin/gnome-text-editor",
                                       "/usr/bin/htop",
                                       "/opt/tool/run",
                                       "relative/planted",
                                       "planted",
                                       "/planted",
                                       "relative/htop"};
    // Joining an empty PATH entry with the name would give "/planted", so that is listed as
    // installed too. "relative/htop" would win over /usr/bin/htop if relative entries were
    // searched.
    auto resolve = [&](const std::string& program) {
        return DesktopEntryLaunch::findProgram(program, "/usr/local/bin:relative::/usr/bin",
                                               [&](const std::string& p) { return installed.contains(p); });
    };
    auto editor =
        DesktopEntryLaunch::command(entry("gnome-text-editor --new-window %U"), "/e.desktop", resolve, std::nullopt);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->executable, "/usr/bin/gnome-text-editor");
    EXPECT_EQ(editor->arguments, (std::vector<std::string>{"--new-window"}));

    DesktopEntry top = entry("htop --tree", true);
    top.path = "/tmp";
    auto inTerminal = DesktopEntryLaunch::command(top, "/e.desktop", resolve, "/usr/bin/x-terminal-emulator");
    ASSERT_TRUE(inTerminal);
    EXPECT_EQ(inTerminal->executable, "/usr/bin/x-terminal-emulator");
    // The terminal receives the resolved path rather than the bare "htop", followed by the entry's
    // own arguments.
    EXPECT_EQ(inTerminal->arguments, (std::vector<std::string>{"-e", "/usr/bin/htop", "--tree"}));
    EXPECT_EQ(inTerminal->workingFolder, "/tmp");
    EXPECT_FALSE(DesktopEntryLaunch::command(top, "/e.desktop", resolve, std::nullopt)) << "no terminal";

    EXPECT_TRUE(DesktopEntryLaunch::command(entry("/opt/tool/run"), "/e.desktop", resolve, std::nullopt));
    EXPECT_FALSE(DesktopEntryLaunch::command(entry("missing-app"), "/e.desktop", resolve, std::nullopt));
    EXPECT_FALSE(DesktopEntryLaunch::command(entry("planted"), "/e.desktop", resolve, std::nullopt));
    EXPECT_FALSE(DesktopEntryLaunch::command(entry("./run"), "/e.desktop", resolve, std::nullopt));
    DesktopEntry link = entry("xdg-open https://example.org");
    link.type = "Link";
    EXPECT_FALSE(DesktopEntryLaunch::command(link, "/e.desktop", resolve, std::nullopt));
    // The program is installed here, so only the hidden flag can cause the refusal.
    DesktopEntry hidden = entry("gnome-text-editor");
    hidden.hidden = true;
    EXPECT_FALSE(DesktopEntryLaunch::command(hidden, "/e.desktop", resolve, std::nullopt));
    // Exec alone would resolve; the TryExec program that can't be found is enough to refuse the
    // entry.
    DesktopEntry tried = entry("gnome-text-editor");
    tried.tryExec = "not-installed";
    EXPECT_FALSE(DesktopEntryLaunch::command(tried, "/e.desktop", resolve, std::nullopt));
    DesktopEntry noExec = entry("x");
    noExec.exec.reset();
    EXPECT_FALSE(DesktopEntryLaunch::command(noExec, "/e.desktop", resolve, std::nullopt));
}

}  // namespace
}  // namespace brimlet
