#include <gtest/gtest.h>
#include <sys/stat.h>

#include "StandInApplication.h"
#include "core/agents/AgentHookInstaller.h"
#include "core/agents/AgentHookSetup.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

using test::readFile;
using test::ScopedEnv;
using test::TempDir;
using test::writeFile;
namespace Setup = AgentHookSetup;

const char* kClaudeSettings = R"json({
  "model": "opus",
  "env": {"API_TOKEN": "kept"},
  "hooks": {
    "PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "~/.claude/hooks/guard.sh"}]}],
    "Stop": [{"hooks": [{"type": "command", "command": "notify-send done"}]}],
    "PreCompact": []
  },
  "permissions": {"allow": ["Bash(npm test:*)"]}
})json";

// The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits. The
// struct starts zeroed, so a failed stat gives 0 after recording the failure.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

JSONValue parsedFile(const std::filesystem::path& path) {
    auto json = JSONValue::parse(readFile(path));
    EXPECT_TRUE(json) << path;
    return json ? *json : JSONValue();
}

// The first handler command of an event in a settings file.
std::string commandFor(const std::filesystem::path& settings, const char* event) {
    JSONValue document = parsedFile(settings);
    const JSONValue* groups = (*document["hooks"])[event];
    if (!groups || !groups->asArray()) return {};
    // The user's handlers are passed over, so an event that has both kinds gives our command and
    // not simply the first one. Without a match the result is an empty string, the same as for a
    // missing event.
    for (const JSONValue& group : *groups->asArray())
        for (const JSONValue& handler : *group["hooks"]->asArray())
            if (AgentHookInstaller::isOurs(handler)) return *handler["command"]->asString();
    return {};
}

// The order of the members matters. The folders are constructed before the environment variables
// and paths that are built from them, and since destruction runs in reverse, the environment
// guards go before the folders they point to.
class AgentHookSetupTest : public ::testing::Test {
protected:
    TempDir home;
    TempDir data;
    ScopedEnv homeEnv{"HOME", home.path().string()};
    ScopedEnv dataEnv{"BRIMLETBRIMLET_DATA_DIR", data.path().string()};
    std::filesystem::path claude = home / ".claude" / "settings.json";
    std::filesystem::path codex = home / ".codex" / "hooks.json";
    std::filesystem::path app = BRIMLET_EXECUTABLE;
};

TEST_F(AgentHookSetupTest, ConnectOnAFreshMachineCreatesTheFile) {
    EXPECT_EQ(Setup::status(AgentKind::claude), (Setup::Status{false, false, "~/.claude/settings.json"}));
    ASSERT_TRUE(Setup::connect(AgentKind::claude, app));
    JSONValue document = parsedFile(claude);
    EXPECT_EQ(document.asObject()->size(), 1u);
    EXPECT_EQ(document["hooks"]->asObject()->size(), 8u);
    // There was no earlier file, so there is nothing to back up.
    EXPECT_FALSE(std::filesystem::exists(claude.string() + ".brimletbrimlet-backup"));
    EXPECT_TRUE(readFile(claude).ends_with("}\n"));
    EXPECT_EQ(Setup::status(AgentKind::claude), (Setup::Status{true, true, "~/.claude/settings.json"}));
    EXPECT_TRUE(Setup::anyConnected());
    EXPECT_FALSE(Setup::status(AgentKind::codex).connected);
}

TEST_F(AgentHookSetupTest, ConnectKeepsTheUsersSettingsAndBacksUpOnce) {
    writeFile(claude, kClaudeSettings);
    ::chmod(claude.c_str(), 0600);  // it holds a token
    ::umask(022);
    // Under a mask of 022 an ordinary new file would come out as 0644, so the 0600 checked below
    // shows that the backup does not just take the default mode.
    ASSERT_TRUE(Setup::connect(AgentKind::claude, app));
    std::string backup = claude.string() + ".brimletbrimlet-backup";
    EXPECT_EQ(readFile(backup), kClaudeSettings);
    EXPECT_EQ(modeOf(backup), 0600u) << "the copy of a private file is private too";
    JSONValue document = parsedFile(claude);
    JSONValue original = *JSONValue::parse(kClaudeSettings);
    for (const char* key : {"model", "env", "permissions"}) EXPECT_EQ(*document[key], *original[key]) << key;
    const JSONValue& pre = *(*document["hooks"])["PreToolUse"];
    ASSERT_EQ(pre.asArray()->size(), 2u);
    EXPECT_EQ(pre.asArray()->front(), (*(*original["hooks"])["PreToolUse"]->asArray())[0]);
    // The handler runs the script in the data folder and not the app itself, with the agent's name
    // as its argument.
    EXPECT_EQ(commandFor(claude, "PermissionRequest"), "'" + Setup::scriptPath().string() + "' claude");

    // By now the file on disk already contains our hooks. A second backup would overwrite the
    // user's original with that changed version, and a second group would raise the PreToolUse
    // count from 2 to 3.
    ASSERT_TRUE(Setup::connect(AgentKind::claude, app));
    EXPECT_EQ(readFile(backup), kClaudeSettings) << "the backup keeps the file as it was before the first change";
    EXPECT_EQ((*(*parsedFile(claude)["hooks"])["PreToolUse"]).asArray()->size(), 2u);

    ASSERT_TRUE(Setup::disconnect(AgentKind::claude));
    JSONValue after = parsedFile(claude);
    EXPECT_EQ(*after["hooks"], *original["hooks"])
        << "the user's hooks, the empty list included, are back as they were";
    EXPECT_FALSE(Setup::status(AgentKind::claude).connected);
    EXPECT_TRUE(std::filesystem::exists(Setup::scriptPath())) << "the script stays";
}

TEST_F(AgentHookSetupTest, IntegersNoDoubleHoldsSurviveTheRewrite) {
    // The first number is above the signed 64-bit maximum of 9223372036854775807 but fits an
    // unsigned one. The last one on this line is 2^53 + 1, which a double would round to
    // 9007199254740992. Passing any of the three through a double would change its digits.
    writeFile(claude, R"({"big": 12345678901234567890, "id": -9223372036854775807, "safe": 9007199254740993,)"
                      R"( "plain": 42, "real": 0.5})");
    ASSERT_TRUE(Setup::connect(AgentKind::claude, app));
    std::string text = readFile(claude);
    for (const char* digits : {"12345678901234567890", "-9223372036854775807", "9007199254740993", ": 42", ": 0.5"})
        EXPECT_NE(text.find(digits), std::string::npos) << digits << " in " << text;
    // These are the digits of the double nearest to 12345678901234567890, so finding them would
    // mean the number had been converted on the way.
    EXPECT_EQ(text.find("12345678901234567168"), std::string::npos);
}

TEST_F(AgentHookSetupTest, RemovingOneEventByHandTurnsStatusOff) {
    ASSERT_TRUE(Setup::connect(AgentKind::codex, app));
    EXPECT_TRUE(Setup::status(AgentKind::codex).connected);
    JSONValue document = parsedFile(codex);
    JSONValue::Object root = *document.asObject();
    JSONValue::Object hooks = *root["hooks"].asObject();
    hooks.erase("PreToolUse");
    root["hooks"] = JSONValue(hooks);
    // Writing the file directly plays the part of a user's edit, so status has to notice it from
    // the file's content.
    writeFile(codex, JSONValue(root).jsonString(true));
    // One missing event is enough to turn the first value off, although five of the six are still
    // there. The second stays true with the file in place.
    EXPECT_EQ(Setup::status(AgentKind::codex), (Setup::Status{false, true, "~/.codex/hooks.json"}));
}

TEST_F(AgentHookSetupTest, UnreadableSettingsAreLeftAlone) {
    // The first text is valid JSON but not an object, the second is broken syntax and the third is
    // not valid UTF-8. The first needs the refusal most: the installer treats an array as no
    // settings and would replace it, so setup has to stop before calling it.
    for (const char* content : {"[1, 2]", "{ not json", "\xFF\xFE"}) {
        writeFile(claude, content);
        auto connected = Setup::connect(AgentKind::claude, app);
        ASSERT_FALSE(connected) << content;
        EXPECT_EQ(connected.error().kind, Setup::SetupError::Kind::unreadable);
        EXPECT_EQ(connected.error().description(),
                  "~/.claude/settings.json isn't valid JSON, so BrimletBrimlet left it alone. Fix the file, or add the "
                  "hooks by hand.");
        EXPECT_FALSE(Setup::disconnect(AgentKind::claude));
        EXPECT_EQ(readFile(claude), content);
        EXPECT_FALSE(std::filesystem::exists(claude.string() + ".brimletbrimlet-backup"));
    }
    // Something that exists but cannot be read as a file is not replaced either.
    std::filesystem::remove(claude);
    // The file has to be removed first, because a directory cannot be created over it. This
    // failure is reported as a read error, not as invalid JSON.
    std::filesystem::create_directories(claude);
    auto connected = Setup::connect(AgentKind::claude, app);
    ASSERT_FALSE(connected);
    EXPECT_NE(connected.error().description().find("Could not read ~/.claude/settings.json"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(claude));
}

TEST_F(AgentHookSetupTest, BlankFilesCountAsMissing) {
    writeFile(codex, "  \n\t");
    // Disconnecting has nothing to remove and succeeds without rewriting the file, so even the
    // whitespace stays as it was.
    ASSERT_TRUE(Setup::disconnect(AgentKind::codex));
    EXPECT_EQ(readFile(codex), "  \n\t");
    ASSERT_TRUE(Setup::connect(AgentKind::codex, app));
    EXPECT_TRUE(Setup::status(AgentKind::codex).connected);
    // A file of nothing but whitespace holds no settings worth keeping, so connecting makes no
    // backup of it.
    EXPECT_FALSE(std::filesystem::exists(codex.string() + ".brimletbrimlet-backup"));
}

TEST_F(AgentHookSetupTest, LinkedSettingsEditTheTargetAndBackUpBesideIt) {
    std::filesystem::path dotfiles = home / "dotfiles" / "claude-settings.json";
    writeFile(dotfiles, kClaudeSettings);
    // A link, unlike a new file written by the helper, needs its parent folder to exist
    // beforehand.
    std::filesystem::create_directories(claude.parent_path());
    std::filesystem::create_symlink(dotfiles, claude);
    ASSERT_TRUE(Setup::connect(AgentKind::claude, app));
    // Moving a new file onto the settings path would replace the link with a regular file and cut
    // it off from the dotfiles. The link has to survive and the target has to change.
    EXPECT_TRUE(std::filesystem::is_symlink(claude));
    EXPECT_TRUE(Setup::status(AgentKind::claude).connected);
    EXPECT_EQ(readFile(dotfiles.string() + ".brimletbrimlet-backup"), kClaudeSettings);
}

TEST_F(AgentHookSetupTest, AFailedBackupLeavesTheFileUntouched) {
    // The settings link to a file whose name leaves no room for the backup's
    // longer name, so the copy fails while a rewrite in place would not.
    std::filesystem::path target = home / "dotfiles" / std::string(240, 'n');
    // The usual limit for a file name is 255 bytes. The target's 240 fit, but the backup suffix
    // adds 22 and makes 262.
    writeFile(target, kClaudeSettings);
    std::filesystem::create_directories(claude.parent_path());
    std::filesystem::create_symlink(target, claude);
    auto connected = Setup::connect(AgentKind::claude, app);
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error().kind, Setup::SetupError::Kind::failed);
    EXPECT_NE(connected.error().description().find("Could not back up"), std::string::npos);
    // The backup comes before the rewrite, so when it fails the original is still complete and no
    // hooks have been added.
    EXPECT_EQ(readFile(target), kClaudeSettings);
    EXPECT_FALSE(Setup::status(AgentKind::claude).connected);
}

TEST_F(AgentHookSetupTest, ScriptIsWrittenOnceAndKeptExecutable) {
    // The path has a quote and a space in it, so the script only names the right file if the path
    // is quoted properly.
    ASSERT_TRUE(Setup::writeScript("/opt/it's here/brimletbrimlet"));
    std::filesystem::path script = Setup::scriptPath();
    EXPECT_EQ(script, data / "bin" / "brimletbrimlet-hook");
    EXPECT_EQ(readFile(script), AgentHookInstaller::script("/opt/it's here/brimletbrimlet"));
    EXPECT_EQ(modeOf(script), 0755u);
    struct stat before {};
    ::stat(script.c_str(), &before);
    ::chmod(script.c_str(), 0600);
    // The text is the same as before and only the mode was changed to 0600. The second call has to
    // put the mode back without replacing the file, which the inode number would show.
    ASSERT_TRUE(Setup::writeScript("/opt/it's here/brimletbrimlet"));
    struct stat after {};
    ::stat(script.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "an unchanged script is not rewritten";
    EXPECT_EQ(modeOf(script), 0755u);
    // Another app path means another text, so this time the script is written anew.
    ASSERT_TRUE(Setup::writeScript("/elsewhere/brimletbrimlet"));
    EXPECT_NE(readFile(script).find("APP='/elsewhere/brimletbrimlet'"), std::string::npos);
}

TEST_F(AgentHookSetupTest, ScriptGoesOnlyIntoAFolderOfTheUsersOwn) {
    std::filesystem::create_directories(data / "bin");
    ::chmod((data / "bin").c_str(), 0777);
    ASSERT_TRUE(Setup::writeScript(app));
    // 022 picks out the write bits of group and others. A folder that began as 0777 must have lost
    // both, since write access to a folder is enough to swap the files in it.
    EXPECT_EQ(modeOf(data / "bin") & 022, 0u) << "others may not replace the script";

    // A link planted in place of the folder is refused.
    std::filesystem::remove_all(data / "bin");
    TempDir elsewhere;
    // The link leads to a real, writable folder, so writing through it would succeed. The refusal
    // has to come from looking at the link itself.
    std::filesystem::create_directory_symlink(elsewhere.path(), data / "bin");
    auto written = Setup::writeScript(app);
    ASSERT_FALSE(written);
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "brimletbrimlet-hook"));
}

TEST_F(AgentHookSetupTest, ManualSnippetAndTildePaths) {
    JSONValue snippet = *JSONValue::parse(Setup::manualSnippet(AgentKind::codex));
    // The files that connect writes end with a newline; the text to paste does not.
    EXPECT_FALSE(Setup::manualSnippet(AgentKind::codex).ends_with("\n"));
    const JSONValue::Object& hooks = *snippet["hooks"]->asObject();
    EXPECT_EQ(snippet.asObject()->size(), 1u);
    EXPECT_EQ(hooks.size(), 6u);
    for (const auto& [event, groups] : hooks) {
        const JSONValue& handler = (*(*groups.asArray())[0]["hooks"]->asArray())[0];
        EXPECT_EQ(*handler["timeout"], JSONValue(event == "PermissionRequest" ? 660 : 15)) << event;
    }
    EXPECT_EQ(Setup::tildePath(home.path()), "~");
    EXPECT_EQ(Setup::tildePath(home / "a" / "b"), "~/a/b");
    // The path starts with the same characters as the home folder but lies beside it: for a home
    // of /tmp/h this is /tmp/hx/y. Only a match that ends at a slash may be shortened.
    EXPECT_EQ(Setup::tildePath(home.path().string() + "x/y"), home.path().string() + "x/y");
    EXPECT_EQ(Setup::tildePath("/etc/hosts"), "/etc/hosts");
}

TEST_F(AgentHookSetupTest, InstalledScriptRunsTheHookForReal) {
    if (!test::sessionBusAvailable()) GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
    ASSERT_TRUE(Setup::connect(AgentKind::claude, app));
    ASSERT_TRUE(Setup::connect(AgentKind::codex, app));
    test::StandInApplication standIn(data.path(), {.answer = AgentDecision::allow});
    ASSERT_TRUE(standIn.ready());
    std::string session = test::StandInApplication::sessionFor(data.path());

    // The command text exactly as the agent runs it: through a shell.
    auto stop = test::runProcess("/bin/sh", {"-c", commandFor(claude, "Stop")},
                                 R"({"session_id":")" + session + R"(","hook_event_name":"Stop"})");
    EXPECT_EQ(stop.status, 0);
    // A Stop event asks for no decision, so nothing may be printed, whereas the permission request
    // below must print the answer on standard output.
    EXPECT_EQ(stop.out, "");
    auto permission = test::runProcess(
        "/bin/sh", {"-c", commandFor(codex, "PermissionRequest")},
        R"({"session_id":")" + session + R"(","hook_event_name":"PermissionRequest","tool_name":"Bash"})");
    EXPECT_EQ(permission.status, 0);
    EXPECT_EQ(permission.out,
              R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"
              "\n");
    auto events = standIn.events(2);
    // The size is checked before indexing. Each process has finished before the next begins, so
    // the Claude event comes first and the agent name shows which command was run.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].agent, AgentKind::claude);
    EXPECT_EQ(events[1].agent, AgentKind::codex);
}

TEST_F(AgentHookSetupTest, ScriptWithoutTheAppSwallowsTheEventQuietly) {
    ASSERT_TRUE(Setup::writeScript(home / "gone" / "brimletbrimlet"));
    // 200000 bytes are more than the 65536 a Linux pipe holds by default, so the writer only
    // finishes if the script really reads its input.
    auto run = test::runProcess(Setup::scriptPath().string(), {"claude"}, std::string(200000, 'x'));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace brimlet
