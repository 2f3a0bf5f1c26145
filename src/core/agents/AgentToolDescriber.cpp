/*
 * Turns a tool name and its JSON input into a verb, an optional subject and an optional detail.
 * describe tries the known names in turn and returns at the first match; other names fall through
 * to a generic description made from the first scalar member and the whole input. The small
 * readers at the top turn a missing object, member or text into nullopt, so the branches can chain
 * them without checks and a malformed call still gets a verb. shellCommand and patchText accept
 * several input shapes, since the command or patch may sit in different places.
 */
#include "core/agents/AgentToolDescriber.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/agents/AgentChangeCounter.h"
#include "core/agents/AgentText.h"

namespace brimlet {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

// The pieces are views into `text`, which must outlive them. There is always at least one piece:
// "" gives one empty line, and "a\n" gives "a" and an empty line. Only '\n' splits, so a '\r'
// stays at the end of its line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string joinLines(const std::vector<std::string>& lines, std::string_view separator = "\n") {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out.append(separator);
        out.append(lines[i]);
    }
    return out;
}

// The text of a member, or nothing (no object, no member, no text).
std::optional<std::string> memberText(const JSONValue* input, std::string_view key) {
    if (!input) return std::nullopt;
    const JSONValue* member = (*input)[key];
    if (!member) return std::nullopt;
    return member->stringValue();
}

// As memberText, but an empty text counts as nothing.
std::optional<std::string> nonEmptyText(const JSONValue* input, std::string_view key) {
    auto text = memberText(input, key);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// Trailing slashes go first, so "src/core/" gives "core". The loop stops at one character, which
// makes "//" end as "/" instead of an empty name.
std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::string> fileName(const JSONValue* input, std::string_view key) {
    auto text = nonEmptyText(input, key);
    if (!text) return std::nullopt;
    return lastPathComponent(*text);
}

// Nothing stays nothing, so a search without a pattern has no subject rather than a pair of empty
// quotes.
std::optional<std::string> quoted(std::optional<std::string> text) {
    if (!text) return std::nullopt;
    return "\u201C" + *text + "\u201D";
}

// The line break is added only between two parts that are both there: no path gives the preview
// alone, an empty preview the path alone.
std::string joined(const std::optional<std::string>& first, const std::string& second) {
    std::string out = first.value_or("");
    if (!second.empty()) {
        if (first) out.push_back('\n');
        out.append(second);
    }
    return out;
}

bool isSchemeCharacter(char c, bool first) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

// The host of an absolute URL with an authority, or nothing.
std::optional<std::string> urlHost(std::string_view url) {
    // The first colon has to end a valid scheme. "example.com:8080/x" passes the character check
    // but fails at "//", because "8080/x" follows its colon.
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (size_t i = 0; i < colon; ++i)
        if (!isSchemeCharacter(url[i], i == 0)) return std::nullopt;
    // The cast matters where char is signed: without it the bytes of non-ASCII UTF-8 would be
    // negative and count as control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20) return std::nullopt;  // not a URL text
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // A bracketed IPv6 address contains colons itself, so it is taken from between the brackets
    // before any port is cut: "[::1]:80" gives "::1".
    if (host.starts_with('[')) {
        size_t close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = host.substr(1, close - 1);
    } else if (size_t port = host.find(':'); port != std::string_view::npos) {
        host = host.substr(0, port);
    }
    if (host.empty()) return std::nullopt;
    return std::string(host);
}

std::string prettyJSON(const JSONValue* input, bool& present) {
    present = input && !input->isNull();
    return present ? input->jsonString(true) : std::string();
}

// A missing or null input gives no detail, instead of a detail that reads "null".
std::optional<std::string> prettyDetail(const JSONValue* input) {
    bool present = false;
    std::string text = prettyJSON(input, present);
    if (!present) return std::nullopt;
    return text;
}

// An element that is not an object is previewed as two empty sides, so the number of previews
// matches the number of edits. A missing or non-array "edits" gives an empty text, which leaves
// only the path in the detail.
std::string multiEditPreview(const JSONValue* input) {
    const JSONValue* edits = input ? (*input)["edits"] : nullptr;
    const JSONValue::Array* elements = edits ? edits->asArray() : nullptr;
    if (!elements) return {};
    std::vector<std::string> previews;
    for (const JSONValue& edit : *elements) {
        const JSONValue* object = edit.isObject() ? &edit : nullptr;
        previews.push_back(AgentToolDescriber::diffPreview(memberText(object, "old_string").value_or(""),
                                                           memberText(object, "new_string").value_or("")));
    }
    return joinLines(previews, "\n" + std::string(kEllipsis) + "\n");
}

std::string writePreview(const JSONValue* input) {
    std::string content = memberText(input, "content").value_or("");
    int64_t count = AgentChangeCounter::lineCount(content);
    std::string out = std::to_string(count) + " line" + (count == 1 ? "" : "s") + "\n";
    auto lines = splitLines(content);
    // Shortens only the preview; the count in the heading was taken from the whole content.
    if (lines.size() > 12) lines.resize(12);
    std::vector<std::string> kept(lines.begin(), lines.end());
    return out + joinLines(kept);
}

// The subject depends on how many files the patch touches: three give "3 files", one gives its
// name without directories, none gives no subject.
std::optional<std::string> patchSubject(const JSONValue* input) {
    std::string patch = input ? AgentToolDescriber::patchText(*input).value_or("") : std::string();
    AgentChange change = AgentChangeCounter::patchChange(patch);
    if (change.files.size() >= 2) return std::to_string(change.files.size()) + " files";
    if (change.files.size() == 1) return lastPathComponent(change.files.front());
    return std::nullopt;
}

// The name must start with "mcp__", which the caller checks; those five characters are dropped
// unseen. The first piece is the server and the rest is the tool, so "mcp__files__read__all"
// becomes "files", the arrow and "read__all".
std::string mcpSubject(std::string_view toolName) {
    std::string_view rest = toolName.substr(5);
    std::vector<std::string> pieces;
    while (!rest.empty()) {
        size_t separator = rest.find("__");
        std::string_view piece = rest.substr(0, separator);
        if (!piece.empty()) pieces.emplace_back(piece);
        // Must leave before the prefix is removed: npos + 2 wraps round to 1, and the loop would
        // go on with a wrong remainder.
        if (separator == std::string_view::npos) break;
        rest.remove_prefix(separator + 2);
    }
    std::string server = pieces.empty() ? "MCP" : pieces.front();
    std::vector<std::string> tool(pieces.begin() + (pieces.empty() ? 0 : 1), pieces.end());
    std::string toolText = joinLines(tool, "__");
    if (toolText.empty()) return server;
    return server + " \u203A " + toolText;
}

// The choice follows key order, not the order in which the agent sent the members: with "path" and
// "limit", "limit" wins. Nulls, arrays and objects are passed over.
std::optional<std::string> firstScalarText(const JSONValue* input) {
    const JSONValue::Object* members = input ? input->asObject() : nullptr;
    if (!members) return std::nullopt;
    for (const auto& [key, member] : *members)  // std::map: keys ascending
        if (member.isBool() || member.isNumber() || member.isString()) return member.stringValue();
    return std::nullopt;
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// An empty subject counts as none, which avoids a trailing space. The shell branch of describe
// produces one when the call has no command.
std::string AgentToolDescription::activity() const {
    if (!subject || subject->empty()) return verb;
    return verb + " " + *subject;
}

namespace AgentToolDescriber {

AgentToolDescription describe(std::string_view toolName, const JSONValue* input) {
    // Stands in for a missing input, so the branches below can dereference `input` freely.
    static const JSONValue null;
    if (!input) input = &null;

    if (isOneOf(toolName, {"Bash", "shell", "exec_command", "local_shell"})) {
        std::string command = shellCommand(*input).value_or("");
        std::string detail = command;
        // The description goes above the command in the form of a shell comment, such as "# List
        // files" over "ls". The detail keeps the whole command, while the subject has only its
        // shortened first line.
        if (auto description = nonEmptyText(input, "description")) detail = "# " + *description + "\n" + command;
        return {"Run", AgentText::truncate(AgentText::firstLine(command), 80),
                detail.empty() ? std::nullopt : std::optional(detail)};
    }
    if (toolName == "Edit") {
        return {"Edit", fileName(input, "file_path"),
                joined(nonEmptyText(input, "file_path"), diffPreview(memberText(input, "old_string").value_or(""),
                                                                     memberText(input, "new_string").value_or("")))};
    }
    if (toolName == "MultiEdit")
        return {"Edit", fileName(input, "file_path"),
                joined(nonEmptyText(input, "file_path"), multiEditPreview(input))};
    if (toolName == "Write")
        return {"Write", fileName(input, "file_path"), joined(nonEmptyText(input, "file_path"), writePreview(input))};
    if (toolName == "NotebookEdit")
        return {"Edit", fileName(input, "notebook_path"), nonEmptyText(input, "new_source")};
    if (toolName == "Read") return {"Read", fileName(input, "file_path"), nonEmptyText(input, "file_path")};
    if (toolName == "Glob") return {"Find", nonEmptyText(input, "pattern"), nonEmptyText(input, "path")};
    if (toolName == "Grep") return {"Search for", quoted(nonEmptyText(input, "pattern")), nonEmptyText(input, "path")};
    if (toolName == "WebFetch") {
        auto url = nonEmptyText(input, "url");
        // The whole URL remains the subject when no host can be read from it.
        std::optional<std::string> subject = url;
        if (url)
            if (auto host = urlHost(*url)) subject = host;
        return {"Fetch", subject, url};
    }
    if (toolName == "WebSearch") return {"Search the web for", quoted(nonEmptyText(input, "query")), std::nullopt};
    if (isOneOf(toolName, {"Task", "Agent", "spawn_agent"})) {
        auto subject = nonEmptyText(input, "description");
        if (!subject) subject = nonEmptyText(input, "subagent_type");
        auto prompt = nonEmptyText(input, "prompt");
        return {"Start agent", subject, prompt ? std::optional(AgentText::truncate(*prompt, 600)) : std::nullopt};
    }
    if (isOneOf(toolName, {"TodoWrite", "TaskCreate", "TaskUpdate", "update_plan"}))
        return {"Update the plan", std::nullopt, std::nullopt};
    if (toolName == "apply_patch") {
        std::string patch = patchText(*input).value_or("");
        return {"Edit", patchSubject(input), patch.empty() ? std::nullopt : std::optional(patch)};
    }
    if (toolName.starts_with("mcp__")) return {"Use", mcpSubject(toolName), prettyDetail(input)};

    // For unknown tools the subject is only a hint of at most 60 characters; the detail carries
    // the complete input.
    std::optional<std::string> subject;
    if (auto text = firstScalarText(input)) subject = AgentText::truncate(AgentText::firstLine(*text), 60);
    return {std::string(toolName), subject, prettyDetail(input)};
}

// "command" is tried before "cmd", and a value that is neither text nor a list moves on to the
// next key. A list ends the search even when it is empty, and then gives an empty command.
std::optional<std::string> shellCommand(const JSONValue& input) {
    if (!input.isObject()) return std::nullopt;
    for (std::string_view key : {"command", "cmd"}) {
        const JSONValue* member = input[key];
        if (!member) continue;
        if (const std::string* text = member->asString()) return *text;
        const JSONValue::Array* words = member->asArray();
        if (!words) continue;
        std::vector<std::string> texts;
        for (const JSONValue& word : *words)
            if (auto text = word.stringValue()) texts.push_back(std::move(*text));
        // The list "bash", "-lc", "ls | wc" gives "ls | wc". At least three words are required, so
        // that a program name comes before the flag; other lists are joined with spaces, without
        // quoting.
        if (texts.size() >= 3 && isOneOf(texts[texts.size() - 2], {"-c", "-lc", "-ic"})) return texts.back();
        return joinLines(texts, " ");
    }
    return std::nullopt;
}

std::optional<std::string> patchText(const JSONValue& input) {
    // An input that is itself a text is returned as it is, with no search for a marker.
    if (const std::string* text = input.asString()) return *text;
    const JSONValue::Object* members = input.asObject();
    if (!members) return std::nullopt;
    for (std::string_view key : {"patch", "input", "command"}) {
        auto text = memberText(&input, key);
        if (text && text->find("*** ") != std::string::npos) return text;
    }
    // Under the usual keys above, "*** " is enough. Any other member has to contain the full "***
    // Begin Patch" line before its text is accepted.
    for (const auto& [key, member] : *members) {
        auto text = member.stringValue();
        if (text && text->find("*** Begin Patch") != std::string::npos) return text;
    }
    return std::nullopt;
}

// The sides are not matched line by line: the old lines come first, then the new ones, each side
// with its own limit, so at most 16 lines. An empty side still gives one line holding just its
// prefix, because splitLines never returns an empty list.
std::string diffPreview(std::string_view oldText, std::string_view newText) {
    std::vector<std::string> lines;
    auto add = [&](std::string_view text, std::string_view prefix) {
        auto side = splitLines(text);
        for (size_t i = 0; i < side.size() && i < 8; ++i) lines.push_back(std::string(prefix) + std::string(side[i]));
    };
    add(oldText, "- ");
    add(newText, "+ ");
    return joinLines(lines);
}

}  // namespace AgentToolDescriber

}  // namespace brimlet
