/*
 * Turns transcript lines into running token totals, with one path per agent. Both paths pass a
 * cheap substring test, parse the JSON, step down through optional objects and read counts through
 * integer(), which turns unusable values into 0. The Claude path adds the difference between a
 * message's new and remembered counts, so it depends on the messages map. The Codex path
 * overwrites the totals, because its records already carry running sums. Lines must arrive in file
 * order, since contextTokens and the Codex figures hold whatever came last.
 */
#include "core/agents/AgentTranscriptParser.h"

#include <charconv>
#include <cmath>

#include "core/agents/AgentNumbers.h"
#include "core/agents/AgentText.h"

namespace brimlet {

namespace {

using AgentNumbers::saturatingAdd;
using AgentNumbers::saturatingSubtract;

// The whole text must be a number: " +12 " gives 12 once trimmed, while "12k" gives nothing
// because from_chars stops before its end.
std::optional<double> decimalNumber(std::string_view text) {
    text = AgentText::trimmed(text);
    // from_chars does not accept a leading plus sign.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Yields nothing for a missing or non-finite value, so callers can leave the earlier figure in
// place instead of storing a zero.
std::optional<double> finiteNumber(const JSONValue* value) {
    if (!value) return std::nullopt;
    auto number = value->doubleValue();
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

// Accepts null and returns null for a member that is not an object, so lookups can be chained and
// checked once at the end.
const JSONValue* objectMember(const JSONValue* value, std::string_view key) {
    if (!value) return nullptr;
    const JSONValue* member = (*value)[key];
    return member && member->isObject() ? member : nullptr;
}

}  // namespace

int64_t AgentTranscriptParser::integer(const JSONValue* value) {
    if (!value) return 0;
    std::optional<double> number;
    if (const double* d = value->asNumber())
        number = *d;
    else if (const std::string* text = value->asString())
        number = decimalNumber(*text);
    // from_chars also reads "inf" and "nan", so text needs this check as much as a plain number
    // does.
    if (!number || !std::isfinite(*number)) return 0;
    return AgentNumbers::clampedInteger(*number);
}

void AgentTranscriptParser::consume(std::string_view line) {
    if (agent == AgentKind::codex)
        consumeCodex(line);
    else
        consumeClaude(line);
}

void AgentTranscriptParser::consumeClaude(std::string_view line) {
    // Passing this test proves little, as the key may sit elsewhere in the line; the lookup of
    // message.usage below decides.
    if (line.find("\"usage\"") == std::string_view::npos) return;
    auto json = JSONValue::parse(line);
    if (!json) return;
    const JSONValue* message = objectMember(&*json, "message");
    const JSONValue* counts = objectMember(message, "usage");
    if (!counts) return;

    MessageUsage current{
        integer((*counts)["input_tokens"]),
        integer((*counts)["output_tokens"]),
        integer((*counts)["cache_read_input_tokens"]),
        integer((*counts)["cache_creation_input_tokens"]),
    };

    std::optional<std::string> key;
    if (const JSONValue* id = (*message)["id"]) key = id->stringValue();
    if (!key)
        if (const JSONValue* request = (*json)["requestId"]) key = request->stringValue();
    // A fresh key makes a line without any identifier count as a message of its own.
    if (!key) key = "line-" + std::to_string(++anonymous);

    auto found = messages.find(*key);
    // An exact repeat changes nothing, not even contextTokens.
    if (found != messages.end() && found->second == current) return;
    // Copied before the map is updated, because insert_or_assign overwrites the entry that found
    // points to.
    MessageUsage previous = found != messages.end() ? found->second : MessageUsage{};
    messages.insert_or_assign(*key, current);

    // A message seen first with 5 output tokens and then with 40 adds 5 and then 35, so it ends up
    // counted as 40.
    usage.inputTokens = saturatingAdd(usage.inputTokens, saturatingSubtract(current.input, previous.input));
    usage.outputTokens = saturatingAdd(usage.outputTokens, saturatingSubtract(current.output, previous.output));
    usage.cacheReadTokens =
        saturatingAdd(usage.cacheReadTokens, saturatingSubtract(current.cacheRead, previous.cacheRead));
    usage.cacheWriteTokens =
        saturatingAdd(usage.cacheWriteTokens, saturatingSubtract(current.cacheWrite, previous.cacheWrite));

    // A side chain (a sub-agent) costs tokens but is not the main context.
    if (const JSONValue* sidechain = (*json)["isSidechain"]; sidechain && sidechain->boolValue() == true) return;
    // Replaced, not summed: input 10, cache read 900 and cache write 50 give a context of 960,
    // whatever earlier messages held.
    usage.contextTokens = saturatingAdd(saturatingAdd(current.input, current.cacheRead), current.cacheWrite);
}

void AgentTranscriptParser::consumeCodex(std::string_view line) {
    if (line.find("token_count") == std::string_view::npos) return;
    auto json = JSONValue::parse(line);
    if (!json || !json->isObject()) return;
    const JSONValue* record = &*json;
    // The record is either wrapped in a payload object or is the line's own top-level object.
    if (const JSONValue* payload = (*json)["payload"]) {
        if (!payload->isObject()) return;
        record = payload;
    }
    const JSONValue* type = (*record)["type"];
    // The substring may also occur in ordinary text, so the type has to match exactly.
    if (!type || !type->asString() || *type->asString() != "token_count") return;

    if (const JSONValue* info = objectMember(record, "info")) {
        if (const JSONValue* total = objectMember(info, "total_token_usage")) {
            int64_t cached = integer((*total)["cached_input_tokens"]);
            // The input count includes the cached tokens, which are reported separately: 1000
            // input with 800 cached stores 200 and 800. Should cached exceed input, the result is
            // held at 0.
            int64_t input = saturatingSubtract(integer((*total)["input_tokens"]), cached);
            usage.inputTokens = input < 1 ? 0 : input;
            usage.cacheReadTokens = cached;
            usage.cacheWriteTokens = integer((*total)["cache_write_input_tokens"]);
            usage.outputTokens = integer((*total)["output_tokens"]);
        }
        if (const JSONValue* last = objectMember(info, "last_token_usage")) {
            int64_t context = integer((*last)["total_tokens"]);
            // Without a usable total, the context is taken as input plus output.
            if (context < 1)
                context = saturatingAdd(integer((*last)["input_tokens"]), integer((*last)["output_tokens"]));
            usage.contextTokens = context;
        }
        if (auto window = finiteNumber((*info)["model_context_window"]); window && *window > 0)
            usage.contextWindow = AgentNumbers::clampedInteger(*window);
    }
    // Read outside the info block, so a record that carries only limits still updates them; a
    // missing percentage keeps its last value.
    if (const JSONValue* limits = objectMember(record, "rate_limits")) {
        if (const JSONValue* primary = objectMember(limits, "primary"))
            if (auto percent = finiteNumber((*primary)["used_percent"])) usage.primaryLimitPercent = percent;
        if (const JSONValue* secondary = objectMember(limits, "secondary"))
            if (auto percent = finiteNumber((*secondary)["used_percent"])) usage.secondaryLimitPercent = percent;
    }
}

}  // namespace brimlet
