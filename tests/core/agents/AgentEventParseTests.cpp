/*
 * Turns hook JSON into an AgentEvent, and a map of environment variables into an AgentTerminal,
 * and checks the fields that come out. Most event tests go through the parse helper, which fixes
 * the id, date and bridge pid so they can be compared exactly; the cap tests build a JSONValue in
 * code and call AgentEvent::parse themselves. Character caps are tested apart from the limit on
 * the encoded size, which is checked both on parsed events and by calling fitEncoding on an event
 * filled by hand. The tests share only constants and helpers, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "core/agents/AgentEvent.h"

namespace brimlet {
namespace {

// A fixed instant, so dates can be compared for equality instead of within a tolerance.
const Date kDate = Date::fromSecondsSince1970(1750000000);

// Gives nullopt both for text that is not JSON and for JSON that AgentEvent::parse turns down, so
// a test expecting no event cannot tell the two apart. The event is given no terminal, and 99 as
// its bridge pid.
std::optional<AgentEvent> parse(std::string_view text, AgentKind agent = AgentKind::claude) {
    auto json = JSONValue::parse(text);
    if (!json) return std::nullopt;
    return AgentEvent::parse(*json, agent, "ID", kDate, std::nullopt, 99);
}

// Names match exactly: "PostToolUse" is a toolEnd while "posttooluse" falls to other, as do
// unlisted names and the empty one. The failure variants share the kind of their plain form.
TEST(AgentEventParse, HookEventNamesMapToKinds) {
    const std::pair<const char*, AgentEventKind> cases[] = {
        {"SessionStart", AgentEventKind::sessionStart},
        {"UserPromptSubmit", AgentEventKind::prompt},
        {"PreToolUse", AgentEventKind::toolStart},
        {"PostToolUse", AgentEventKind::toolEnd},
        {"PostToolUseFailure", AgentEventKind::toolEnd},
        {"PermissionRequest", AgentEventKind::permissionRequest},
        {"BrimletBrimletPermissionResolved", AgentEventKind::permissionResolved},
        {"Notification", AgentEventKind::notification},
        {"Stop", AgentEventKind::stop},
        {"StopFailure", AgentEventKind::stop},
        {"Interrupt", AgentEventKind::interrupt},
        {"SessionEnd", AgentEventKind::sessionEnd},
        {"posttooluse", AgentEventKind::other},
        {"SubagentStop", AgentEventKind::other},
        {"", AgentEventKind::other},
    };
    // Each name is checked twice, by the lookup alone and through a whole event for each agent,
    // because the mapping must not depend on the agent.
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(AgentEventKindInfo::fromHookEventName(name), kind) << name;
        for (AgentKind agent : allCases<AgentKind>()) {
            // The name is pasted into the JSON unescaped, which works as long as no case holds a
            // quote or a backslash.
            auto event = parse(std::string(R"({"session_id":"s","hook_event_name":")") + name + "\"}", agent);
            ASSERT_TRUE(event) << name;
            EXPECT_EQ(event->kind, kind) << name;
            // The raw name is kept even when the kind is other, so an unlisted hook can still be
            // told apart.
            EXPECT_EQ(event->hookEventName, name);
            EXPECT_EQ(event->agent, agent);
        }
    }
}

// The session id is the one key an event cannot do without.
TEST(AgentEventParse, RejectsInputWithoutASession) {
    // All of these are well-formed JSON, so the refusal is about their content: not an object, or
    // a session id that is missing, empty, null or an array.
    for (const char* input : {"[]", "\"text\"", "null", "{}", R"({"hook_event_name":"Stop"})", R"({"session_id":""})",
                              R"({"session_id":null})", R"({"session_id":["s"]})"})
        EXPECT_FALSE(parse(input)) << input;
    // A number is taken as its text, so 42 becomes "42".
    EXPECT_EQ(parse(R"({"session_id":42})")->sessionID, "42");
    // Only the empty string counts as no session; a blank one is kept and not trimmed.
    EXPECT_EQ(parse(R"({"session_id":" "})")->sessionID, " ");
    // A missing hook name does not reject the event. It reads as the empty name, which maps to
    // other.
    auto nameless = parse(R"({"session_id":"s"})");
    ASSERT_TRUE(nameless);
    EXPECT_EQ(nameless->hookEventName, "");
    EXPECT_EQ(nameless->kind, AgentEventKind::other);
}

// One event carrying many keys at once; the extra "unknown" key must neither fail the parse nor
// show up anywhere.
TEST(AgentEventParse, ReadsTheKnownKeys) {
    auto event = parse(R"({"session_id":"abc","hook_event_name":"PostToolUse","cwd":"/home/u/p",
        "transcript_path":"/home/u/t.jsonl","model":"m","permission_mode":"plan","tool_name":"Edit",
        "tool_input":{"file_path":"/home/u/p/a.txt","old_string":"x","new_string":"y"},
        "tool_response":{"filePath":"/home/u/p/a.txt"},"prompt":"","notification_type":"n","unknown":1})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->id, "ID");
    EXPECT_EQ(event->date, kDate);
    EXPECT_EQ(event->bridgePID, 99);
    EXPECT_EQ(event->cwd, "/home/u/p");
    EXPECT_EQ(event->transcriptPath, "/home/u/t.jsonl");
    EXPECT_EQ(event->model, "m");
    EXPECT_EQ(event->permissionMode, "plan");
    EXPECT_EQ(event->toolName, "Edit");
    // The summary shortens the path to its last component, while the detail below keeps it whole.
    EXPECT_EQ(event->toolSummary, "Edit a.txt");
    // The old text becomes a "- " line and the new text a "+ " line under the path.
    EXPECT_EQ(event->toolDetail, "/home/u/p/a.txt\n- x\n+ y");
    // "x" and "y" are one line each, hence the two ones.
    EXPECT_EQ(event->change, (AgentChange{1, 1, {"/home/u/p/a.txt"}}));
    EXPECT_EQ(event->prompt, "");  // empty, not absent
    EXPECT_EQ(event->notificationType, "n");
    // The input says nothing about these four, so they must stay unset; one failing check covers
    // them all.
    EXPECT_FALSE(event->waitsForDecision || event->requestID || event->resolution || event->terminal);
}

// A change needs both a finished tool call and a tool name; each half of the test takes one of
// them away.
TEST(AgentEventParse, ChangeOnlyOnToolEndWithATool) {
    auto start = parse(R"({"session_id":"s","hook_event_name":"PreToolUse","tool_name":"Write",
                          "tool_input":{"file_path":"/f","content":"a"}})");
    ASSERT_TRUE(start);
    // The input has a path and content to count, but PreToolUse comes before the tool has run, so
    // nothing has changed yet.
    EXPECT_FALSE(start->change);
    EXPECT_EQ(start->toolSummary, "Write f");
    auto toolless = parse(R"({"session_id":"s","hook_event_name":"PostToolUse","tool_input":{"file_path":"/f"}})");
    ASSERT_TRUE(toolless);
    // Without tool_name the tool_input is ignored altogether, including its path.
    EXPECT_FALSE(toolless->change || toolless->toolSummary || toolless->toolDetail || toolless->toolName);
}

// A text exactly at its limit passes unchanged. One character more and it is cut to limit - 1
// characters plus an ellipsis, so the result is again exactly the limit long.
TEST(AgentEventParse, CapsCountCharactersAtEachLimit) {
    struct Case {
        const char* key;
        size_t limit;
        // A pointer to member lets one loop read whichever field the case is about.
        std::optional<std::string> AgentEvent::*field;
    };
    const Case cases[] = {
        {"prompt", AgentEvent::promptLimit, &AgentEvent::prompt},
        {"message", AgentEvent::messageLimit, &AgentEvent::message},
    };
    for (const Case& c : cases) {
        for (size_t length : {c.limit, c.limit + 1}) {
            std::string text;
            // With two bytes to a character, a cap that counted bytes would already cut the text
            // that is exactly at the limit.
            for (size_t i = 0; i < length; ++i) text += "\u00E9";  // two bytes, one character
            JSONValue input = JSONValue::object({{"session_id", "s"}, {c.key, text}});
            auto event = AgentEvent::parse(input, AgentKind::claude, "ID", kDate, std::nullopt, std::nullopt);
            ASSERT_TRUE(event && (*event.*c.field));
            // Bytes are twice the characters here: were the limit 10, a text of 11 would keep 18
            // bytes, which is 9 characters, and gain the ellipsis as the tenth.
            std::string expected = length == c.limit ? text : text.substr(0, 2 * (c.limit - 1)) + "\u2026";
            EXPECT_EQ(*(*event.*c.field), expected) << c.key << " " << length;
        }
    }
    // The summary is "Run " plus the command's first line, cut there to 80; an
    // unknown tool's summary is its name plus a 60-character subject, so a long
    // tool name shows the 140 cap.
    for (size_t nameLength : {140u, 141u}) {
        // There is no hook_event_name, so the kind is other; the summary is built all the same,
        // unlike the change.
        JSONValue input = JSONValue::object({{"session_id", "s"}, {"tool_name", std::string(nameLength, 'T')}});
        auto event = AgentEvent::parse(input, AgentKind::claude, "ID", kDate, std::nullopt, std::nullopt);
        ASSERT_TRUE(event && event->toolSummary);
        EXPECT_EQ(*event->toolSummary, nameLength == 140 ? std::string(140, 'T') : std::string(139, 'T') + "\u2026");
    }
    for (size_t contentLength : {2400u, 2401u}) {
        JSONValue input =
            JSONValue::object({{"session_id", "s"},
                               {"tool_name", "NotebookEdit"},
                               {"tool_input", JSONValue::object({{"new_source", std::string(contentLength, 'x')}})}});
        auto event = AgentEvent::parse(input, AgentKind::claude, "ID", kDate, std::nullopt, std::nullopt);
        ASSERT_TRUE(event && event->toolDetail);
        // The size is in bytes: 2401 letters are cut to 2399 plus an ellipsis of three UTF-8
        // bytes. That makes 2402 bytes but 2400 characters, so the cut text is larger in bytes
        // than the uncut one.
        EXPECT_EQ(event->toolDetail->size(), contentLength == 2400 ? 2400u : 2399u + 3u);
    }
}

// The "message" key comes first, and the other two stand in when it gives no text.
TEST(AgentEventParse, MessageFallsBackThroughTheThreeKeys) {
    // An object cannot be read as text, so it is passed over as if the key were absent.
    EXPECT_EQ(parse(R"({"session_id":"s","message":{"a":1},"last_assistant_message":"done"})")->message, "done");
    EXPECT_EQ(parse(R"({"session_id":"s","error":"boom"})")->message, "boom");
    // A boolean does have a text form, so it wins over "error" and no fallback happens.
    EXPECT_EQ(parse(R"({"session_id":"s","message":true,"error":"boom"})")->message, "true");
    EXPECT_FALSE(parse(R"({"session_id":"s"})")->message);
}

// Needs the Claude agent and a non-empty array of suggestions. The calls that name no agent use
// the helper's default, claude, so there the shape of the suggestions alone decides.
TEST(AgentEventParse, AlwaysAllowOnlyForClaudeWithSuggestions) {
    const char* one =
        R"({"session_id":"s","hook_event_name":"PermissionRequest","permission_suggestions":[{"type":"addRules"}]})";
    EXPECT_TRUE(parse(one, AgentKind::claude)->canAlwaysAllow);
    EXPECT_FALSE(parse(one, AgentKind::codex)->canAlwaysAllow);
    EXPECT_FALSE(parse(R"({"session_id":"s","permission_suggestions":[]})")->canAlwaysAllow);
    EXPECT_FALSE(parse(R"({"session_id":"s","permission_suggestions":{"a":1}})")->canAlwaysAllow);
    // The kind plays no part.
    EXPECT_TRUE(parse(R"({"session_id":"s","hook_event_name":"Stop","permission_suggestions":[1]})")->canAlwaysAllow);
}

// The resolved event gets an id of its own and carries the request's id in requestID, which is how
// a receiver pairs the two.
TEST(AgentEventParse, ResolvedEventNamesTheRequestOnly) {
    auto request = parse(R"({"session_id":"s","hook_event_name":"PermissionRequest","cwd":"/p","tool_name":"Bash"})");
    ASSERT_TRUE(request);
    // Set by hand so that the last check proves the terminal is dropped; cwd, tool name and bridge
    // pid are already filled by the parse.
    request->terminal = AgentTerminal{.tty = "/dev/pts/1"};
    Date later = kDate.adding(5);
    AgentEvent resolved = AgentEvent::resolved(*request, AgentDecision::terminal, later);
    EXPECT_NE(resolved.id, request->id);
    // The length of a UUID in text form: 32 hex digits and four hyphens.
    EXPECT_EQ(resolved.id.size(), 36u);
    EXPECT_EQ(resolved.kind, AgentEventKind::permissionResolved);
    EXPECT_EQ(resolved.hookEventName, AgentEvent::resolvedEventName);
    EXPECT_EQ(resolved.sessionID, "s");
    EXPECT_EQ(resolved.date, later);
    EXPECT_EQ(resolved.requestID, "ID");
    EXPECT_EQ(resolved.resolution, AgentDecision::terminal);
    EXPECT_FALSE(resolved.terminal || resolved.bridgePID || resolved.cwd || resolved.toolName);
}

// Values are trimmed, and one that is blank after trimming counts as absent.
TEST(AgentTerminalCapture, ReadsTheVariablesOfTheGivenMap) {
    AgentTerminal t = AgentTerminal::capture({{"TERM_PROGRAM", "  "},
                                              {"__CFBundleIdentifier", " com.apple.Terminal\n"},
                                              {"ITERM_SESSION_ID", "w0t0p0:ABC"},
                                              {"TMUX", "/tmp/tmux-501/default,1234,0"},
                                              {"TMUX_PANE", "%7"}},
                                             "/dev/pts/9");
    EXPECT_EQ(t.tty, "/dev/pts/9");
    EXPECT_FALSE(t.program);
    EXPECT_EQ(t.bundleID, "com.apple.Terminal");
    EXPECT_EQ(t.itermSessionID, "w0t0p0:ABC");
    // TMUX holds the socket path, the server's pid and the session, split by commas; only the path
    // is kept.
    EXPECT_EQ(t.tmuxSocket, "/tmp/tmux-501/default");
    EXPECT_EQ(t.tmuxPane, "%7");

    AgentTerminal outside = AgentTerminal::capture({{"TMUX_PANE", "%7"}}, std::nullopt);
    // A pane id without TMUX is dropped, so the result equals a terminal with nothing set.
    EXPECT_EQ(outside, AgentTerminal{});
    // The socket is the first non-empty piece between commas: ",," has none, while ",/s,1" skips
    // the empty start and gives "/s".
    EXPECT_FALSE(AgentTerminal::capture({{"TMUX", ",,"}, {"TMUX_PANE", "%1"}}, std::nullopt).tmuxSocket);
    EXPECT_EQ(AgentTerminal::capture({{"TMUX", ",/s,1"}}, std::nullopt).tmuxSocket, "/s");
}

TEST(AgentTerminalCapture, ScreenAndKittyAreTakenWhereTheyCanBeTypedInto) {
    AgentTerminal inBoth = AgentTerminal::capture({{"STY", " 4242.pts-3.host\n"},
                                                   {"WINDOW", "2"},
                                                   {"KITTY_LISTEN_ON", "unix:/tmp/kitty-7"},
                                                   {"KITTY_WINDOW_ID", "5"}},
                                                  std::nullopt);
    EXPECT_EQ(inBoth.screenSession, "4242.pts-3.host");
    EXPECT_EQ(inBoth.screenWindow, "2");
    EXPECT_EQ(inBoth.kittySocket, "unix:/tmp/kitty-7");
    EXPECT_EQ(inBoth.kittyWindow, "5");
    // WINDOW means nothing outside screen; kitty without remote control has no socket.
    AgentTerminal plain = AgentTerminal::capture({{"WINDOW", "2"}, {"KITTY_WINDOW_ID", "5"}}, std::nullopt);
    EXPECT_FALSE(plain.screenWindow);
    EXPECT_FALSE(plain.kittySocket);

    // A round trip through JSON must keep the screen and kitty fields, and leave unset ones such
    // as tty unset.
    auto decoded = JSONCoding<AgentTerminal>::decode(JSONView(JSONCoding<AgentTerminal>::encode(inBoth)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, inBoth);
}

// A known bundle id wins over the program name, an unknown one falls back to it, and when neither
// is known there is no name at all.
TEST(AgentTerminalCapture, AppNames) {
    struct Case {
        std::optional<std::string> bundleID;
        std::optional<std::string> program;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"com.apple.Terminal", "vscode", "Terminal"},
        {"org.example.unknown", "tmux", "tmux"},
        {std::nullopt, "iTerm.app", "iTerm"},
        {"com.mitchellh.ghostty", std::nullopt, "Ghostty"},
        {"net.kovidgoyal.kitty", std::nullopt, "kitty"},
        {"com.github.wez.wezterm", std::nullopt, "WezTerm"},
        {"org.example.unknown", "xterm", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        AgentTerminal t;
        t.bundleID = c.bundleID;
        t.program = c.program;
        EXPECT_EQ(t.appName(), c.name) << c.bundleID.value_or("-") << " " << c.program.value_or("-");
    }
}

}  // namespace
}  // namespace brimlet

namespace brimlet {
namespace {

// Copies the piece whole each time, so a multi-byte character is never split; zero times gives an
// empty string.
std::string repeated(std::string_view piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Texts that are short in characters but long in bytes, or that escape to
// six bytes a character, must still make an event the channel carries.
TEST(AgentEventParse, EveryEventFitsTheChannelWhateverItsTexts) {
    std::string emoji = repeated("\U0001F469\u200D\U0001F4BB", 5000);  // 5000 characters, 55 000 bytes
    std::string marks = "a" + repeated("\u0301", 40000);               // one character, 80 001 bytes
    // The doubled backslash puts the six characters of a JSON escape into the input. They parse to
    // 30 000 single bytes and grow back to 180 000 when the event is encoded.
    std::string controls = repeated("\\u0001", 30000);                 // stays escaped, six bytes a character
    // The first two requests each have one oversized tool text; the Stop event has three oversized
    // texts at once, so the limit must hold for their sum.
    const std::string inputs[] = {
        R"({"session_id":"s","hook_event_name":"PermissionRequest","tool_name":"Write","tool_input":{"file_path":"/p/a.txt","content":")" +
            emoji + R"("}})",
        R"({"session_id":"s","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"echo )" +
            marks + R"("}})",
        R"({"session_id":"s","hook_event_name":"Stop","cwd":")" + marks + R"(","last_assistant_message":")" + emoji +
            R"(","prompt":")" + controls + R"("})",
    };
    for (const std::string& input : inputs) {
        auto event = parse(input);
        ASSERT_TRUE(event);
        EXPECT_LE(event->encodedSize(), AgentEvent::maxEncodedBytes);
    }
    auto stop = parse(inputs[2]);
    ASSERT_TRUE(stop && stop->message && stop->prompt && stop->cwd);
    EXPECT_GT(stop->message->size(), 1000u);  // cut, not emptied
    auto write = parse(inputs[0]);
    ASSERT_TRUE(write->toolDetail);
    // The character cap alone would not do: 2400 of these emoji take 26 400 bytes, so the detail
    // has a byte limit as well.
    EXPECT_LE(write->toolDetail->size(), AgentEvent::toolDetailBytes);
    EXPECT_TRUE(write->toolDetail->ends_with("\u2026"));
}

TEST(AgentEventParse, FittingShortensTheLongestTextsFirst) {
    // Built by the constructor and filled by hand, so the message skips the cap that parse would
    // put on it and fitEncoding has to do all the work.
    AgentEvent event("ID", AgentKind::claude, AgentEventKind::stop, "Stop", "s", kDate);
    event.message = repeated("\x02", 20000);  // 120 000 bytes once escaped
    event.cwd = "/home/u/project";
    event.fitEncoding();
    EXPECT_LE(event.encodedSize(), AgentEvent::maxEncodedBytes);
    // Shortening the message is enough to fit, so the short path must come through untouched.
    EXPECT_EQ(event.cwd, "/home/u/project");
    EXPECT_TRUE(event.message->ends_with("\u2026"));
}

}  // namespace
}  // namespace brimlet
