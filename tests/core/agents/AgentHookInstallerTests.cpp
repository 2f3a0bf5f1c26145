/*
 * Checks hook installation as a pure transformation of JSON: a settings document goes in as a
 * parsed value and a new document comes out, with no file involved. Most tests run a document
 * through install or uninstall and compare the result with the input, group by group or as a whole
 * tree. What is kept, replaced or removed rests on isOurs, which looks at a handler's command, so
 * entries written with an older path are still found. The event lists, the shell quoting and the
 * script are compared as exact text.
 */
#include <gtest/gtest.h>

#include "core/agents/AgentHookInstaller.h"

namespace brimlet {
namespace {

namespace Installer = AgentHookInstaller;

const std::string kCommand = "'/home/u/.local/share/BrimletBrimlet/bin/brimletbrimlet-hook' claude";

// A text that does not parse is recorded as a failure, but the test goes on with a default value
// instead of dereferencing an empty result.
JSONValue json(std::string_view text) {
    auto value = JSONValue::parse(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : JSONValue();
}

// A settings file as users have them: their own hooks, an old entry of ours
// left by an earlier install at another path, and unrelated settings.
const char* kUserSettings = R"json({
  "model": "opus",
  "permissions": {"allow": ["Bash(npm test:*)"], "deny": []},
  "hooks": {
    "PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "~/.claude/hooks/guard.sh"}]}],
    "Stop": [{"hooks": [{"type": "command", "command": "notify-send done"},
                        {"type": "command", "command": "'/old/bin/brimletbrimlet-hook' claude", "timeout": 15}]}],
    "SessionEnd": [{"hooks": [{"type": "command", "command": "'/old/bin/brimletbrimlet-hook' claude"}]}],
    "PreCompact": [],
    "Custom": "not a list"
  }
})json";

// Returns a reference into the document, so the document has to outlive it. The fallback list is
// static for the same reason: it must still exist after the return when the event is missing or
// holds something other than a list. The "hooks" key itself is dereferenced without a check and
// has to be there.
const JSONValue& groupsOf(const JSONValue& document, const char* event) {
    const JSONValue* groups = (*document["hooks"])[event];
    EXPECT_TRUE(groups && groups->isArray()) << event;
    static const JSONValue empty = JSONValue::Array{};
    return groups && groups->isArray() ? *groups : empty;
}

TEST(AgentHookInstaller, EventListsAndTexts) {
    EXPECT_EQ(Installer::events(AgentKind::claude).size(), 8u);
    // The order counts here, since vectors are compared element by element. Notification is not in
    // this list, which the Codex install test further down relies on.
    EXPECT_EQ(Installer::events(AgentKind::codex),
              (std::vector<std::string>{"SessionStart", "UserPromptSubmit", "PreToolUse", "PostToolUse",
                                        "PermissionRequest", "Stop"}));
    EXPECT_EQ(Installer::shellQuote("/opt/app"), "'/opt/app'");
    // A single quote cannot be escaped inside single quotes in sh, so the quoting is closed, an
    // escaped quote is added and the quoting is opened again: o'neil turns into o'\''neil.
    EXPECT_EQ(Installer::shellQuote("/home/o'neil/app"), "'/home/o'\\''neil/app'");
    EXPECT_EQ(Installer::command("/home/o'neil/bin/brimletbrimlet-hook", AgentKind::codex),
              "'/home/o'\\''neil/bin/brimletbrimlet-hook' codex");
    // With exec the app takes the place of the shell, so its exit status is the one the agent
    // sees. Without the app, cat reads the event to its end, so the agent can write all of it, and
    // the exit status is 0.
    EXPECT_EQ(Installer::script("/home/o'neil/bin/brimletbrimlet"),
              "#!/bin/sh\n"
              "# Installed by BrimletBrimlet: passes Claude Code and Codex hook events to the app.\n"
              "# Remove the hooks in BrimletBrimlet Settings > Coding Agents. If the app is gone,\n"
              "# this does nothing.\n"
              "APP='/home/o'\\''neil/bin/brimletbrimlet'\n"
              "if [ -x \"$APP\" ]; then\n"
              "  exec \"$APP\" --agent-hook \"$@\"\n"
              "fi\n"
              "cat >/dev/null\n"
              "exit 0\n");
}

TEST(AgentHookInstaller, RecognisesOurHandlers) {
    EXPECT_TRUE(Installer::isOurs(json(R"({"command":"/x/brimletbrimlet-hook codex"})")));
    EXPECT_FALSE(Installer::isOurs(json(R"({"command":"other-hook"})")));
    // The command has to be a string inside an object: the right name in an array, or as a bare
    // string, does not count.
    EXPECT_FALSE(Installer::isOurs(json(R"({"command":["brimletbrimlet-hook"]})")));
    EXPECT_FALSE(Installer::isOurs(json(R"({"command":null})")));
    EXPECT_FALSE(Installer::isOurs(json(R"("brimletbrimlet-hook")")));
}

TEST(AgentHookInstaller, InstallIntoNothing) {
    JSONValue document = Installer::install(nullptr, AgentKind::claude, kCommand);
    const JSONValue::Object& hooks = *document["hooks"]->asObject();
    EXPECT_EQ(document.asObject()->size(), 1u);
    EXPECT_EQ(hooks.size(), 8u);
    for (const std::string& event : Installer::events(AgentKind::claude)) {
        const JSONValue& groups = groupsOf(document, event.c_str());
        ASSERT_EQ(groups.asArray()->size(), 1u);
        // The whole group is compared, so an added matcher or any other extra key would fail here.
        // Only PermissionRequest gets 660 as its timeout; the other events get 15.
        JSONValue handler = JSONValue::object(
            {{"type", "command"}, {"command", kCommand}, {"timeout", event == "PermissionRequest" ? 660 : 15}});
        EXPECT_EQ(groups.asArray()->front(), JSONValue::object({{"hooks", JSONValue::array({handler})}})) << event;
    }
    EXPECT_TRUE(Installer::isInstalled(&document, AgentKind::claude));
    EXPECT_EQ(Installer::install(&document, AgentKind::claude, kCommand), document)
        << "installing twice changes nothing";
    // A root that is not an object counts as no settings at all, so [1] gives the same document as
    // a null pointer.
    JSONValue array = json("[1]");
    EXPECT_EQ(Installer::install(&array, AgentKind::claude, kCommand), document);
}

TEST(AgentHookInstaller, InstallKeepsTheUsersEntriesBeforeOurs) {
    JSONValue user = json(kUserSettings);
    JSONValue document = Installer::install(&user, AgentKind::claude, kCommand);
    EXPECT_EQ(*document["model"], JSONValue("opus"));
    EXPECT_EQ(*document["permissions"], *user["permissions"]);

    const JSONValue::Array& pre = *groupsOf(document, "PreToolUse").asArray();
    // One group of the user's plus one of ours makes two, with ours appended last.
    ASSERT_EQ(pre.size(), 2u);
    EXPECT_EQ(pre[0], (*groupsOf(user, "PreToolUse").asArray())[0]);
    EXPECT_TRUE(Installer::isOurs((*pre[1]["hooks"]->asArray())[0]));

    // The old entry of ours is replaced: the user's handler keeps its group.
    const JSONValue::Array& stop = *groupsOf(document, "Stop").asArray();
    ASSERT_EQ(stop.size(), 2u);
    EXPECT_EQ(stop[0], json(R"({"hooks":[{"type":"command","command":"notify-send done"}]})"));
    EXPECT_EQ(*(*stop[1]["hooks"]->asArray())[0]["command"], JSONValue(kCommand));
    // This event held only the old entry. Its emptied group goes and the new one takes its place,
    // so there is one group rather than two.
    EXPECT_EQ(groupsOf(document, "SessionEnd").asArray()->size(), 1u);
    EXPECT_EQ(*(*document["hooks"])["Custom"], JSONValue("not a list"));
}

TEST(AgentHookInstaller, CodexInstallDropsOurNotificationEntry) {
    JSONValue user = json(R"({"hooks":{"Notification":[{"hooks":[{"command":"'/x/brimletbrimlet-hook' codex"}]}],
                                        "Stop":"broken"}})");
    JSONValue document = Installer::install(&user, AgentKind::codex, "'/x/brimletbrimlet-hook' codex");
    // Codex has no Notification event, so installing only takes our handler out there, and the key
    // left with nothing in it goes too.
    EXPECT_EQ((*document["hooks"])["Notification"], nullptr);
    EXPECT_EQ(groupsOf(document, "Stop").asArray()->size(), 1u) << "a non-list under an event of ours is dropped";
    EXPECT_TRUE(Installer::isInstalled(&document, AgentKind::codex));
    // Claude needs eight events and this document carries the six of Codex, so it cannot count as
    // installed for both.
    EXPECT_FALSE(Installer::isInstalled(&document, AgentKind::claude));
}

TEST(AgentHookInstaller, UninstallRemovesOnlyOurs) {
    JSONValue user = json(kUserSettings);
    JSONValue installed = Installer::install(&user, AgentKind::claude, kCommand);
    JSONValue document = Installer::uninstall(installed);
    const JSONValue& hooks = *document["hooks"];
    EXPECT_EQ(groupsOf(document, "PreToolUse"), groupsOf(user, "PreToolUse"));
    EXPECT_EQ(groupsOf(document, "Stop"), json(R"([{"hooks":[{"type":"command","command":"notify-send done"}]}])"));
    EXPECT_EQ(hooks["SessionEnd"], nullptr) << "an event that held only ours goes";
    EXPECT_EQ(hooks["SessionStart"], nullptr);
    // This stops the test before the next line would dereference a null pointer.
    ASSERT_NE(hooks["PreCompact"], nullptr);
    EXPECT_EQ(*hooks["PreCompact"], JSONValue(JSONValue::Array{})) << "a list that was empty before stays";
    EXPECT_EQ(*hooks["Custom"], JSONValue("not a list"));
    EXPECT_TRUE(Installer::installedEvents(&document).empty());
    // Uninstall hands back a root that is not an object unchanged, whereas install replaces it.
    EXPECT_EQ(Installer::uninstall(json("[1]")), json("[1]"));
    // A group shared with the user's handler keeps its matcher and that
    // handler; a group of another shape is copied as it is.
    JSONValue shared = json(R"({"hooks": {"PreToolUse": [
        {"matcher": "Bash|Edit", "timeout": 30, "hooks": [
            {"type": "command", "command": "'/old/bin/brimletbrimlet-hook' claude"},
            {"type": "command", "command": "~/.claude/hooks/guard.sh"}]},
        {"matcher": "Write"},
        {"matcher": "Read", "hooks": "not a list"}]}})");
    EXPECT_EQ(Installer::uninstall(shared), json(R"({"hooks": {"PreToolUse": [
        {"matcher": "Bash|Edit", "timeout": 30, "hooks": [{"type": "command", "command": "~/.claude/hooks/guard.sh"}]},
        {"matcher": "Write"},
        {"matcher": "Read", "hooks": "not a list"}]}})"));
    EXPECT_EQ(Installer::uninstall(json(R"({"hooks":{}})")), json(R"({"hooks":{}})"));
}

TEST(AgentHookInstaller, InstalledOnlyWhenEveryEventCarriesOurs) {
    JSONValue document = Installer::install(nullptr, AgentKind::codex, kCommand);
    // The edit is made on copies, from the inside out: the hooks object is changed, put back into
    // the root, and the root is wrapped as a new value.
    JSONValue::Object root = *document.asObject();
    JSONValue::Object hooks = *root["hooks"].asObject();
    hooks.erase("Stop");
    // With Stop gone and Extra added there are still six events with our handler, so a check that
    // only counted them would wrongly pass. The lookup has to go by name, while installedEvents
    // reports whatever the document holds, known event or not.
    hooks["Extra"] = JSONValue(JSONValue::Array{json(R"({"hooks":[{"command":"brimletbrimlet-hook"}]})")});
    root["hooks"] = JSONValue(hooks);
    JSONValue edited(root);
    EXPECT_FALSE(Installer::isInstalled(&edited, AgentKind::codex));
    auto events = Installer::installedEvents(&edited);
    EXPECT_TRUE(events.contains("Extra"));
    EXPECT_FALSE(events.contains("Stop"));
    EXPECT_FALSE(Installer::isInstalled(nullptr, AgentKind::claude));
}

}  // namespace
}  // namespace brimlet
