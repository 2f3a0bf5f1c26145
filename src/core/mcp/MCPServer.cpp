/*
 * Reads JSON-RPC messages line by line, runs the requested tools and writes the replies. run()
 * passes each line to handleLine(), which offers a single message to toolCallReply() first;
 * whatever that declines, and each element of a batch, goes through handleMessage() and
 * dispatch(). The first route builds its reply as text and the second as a JSON tree, so a change
 * to the shape of a tool reply must be made in both. writePart_, replyHead_ and escapedListing_
 * hold the state of the reply in progress, so one server handles one line at a time.
 */
#include "core/mcp/MCPServer.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "core/focus/FocusStatus.h"
#include "core/mcp/LineReader.h"
#include "core/storage/BrimletIPC.h"
#include "core/storage/FileIO.h"
#include "core/storage/JSONWriter.h"
#include "core/storage/UTF8.h"
#include "core/text/Text.h"

namespace brimlet {

namespace {

// The code point of the well-formed UTF-8 sequence of `length` bytes at the start of `bytes`.
char32_t codePoint(std::string_view bytes, size_t length) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (length == 1) return byte(0);
    // The mask keeps the payload bits of the lead byte, and each later byte adds six more. For C2
    // A0 the mask is 0x1F, which leaves 2; shifted by six and joined with 0x20 that gives U+00A0.
    char32_t c = byte(0) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
    return c;
}

// Every white space and line break counts, the Unicode ones too (a no-break
// space, U+2028), so a line of them is blank and one around JSON is answered.
std::string_view trimmedLine(std::string_view line) {
    while (!line.empty()) {
        size_t length = UTF8::validSequenceLength(line);
        if (length == 0 || !Text::isWhitespace(codePoint(line, length))) break;
        line.remove_prefix(length);
    }
    while (!line.empty()) {
        // UTF-8 has to be searched backwards for the start of its last character: step over
        // continuation bytes, taking in four bytes at most, the longest sequence there is.
        size_t start = line.size() - 1;
        while (start > 0 && line.size() - start < 4 && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80)
            --start;
        std::string_view last = line.substr(start);
        size_t length = UTF8::validSequenceLength(last);
        // The sequence must reach exactly to the end of the line. Otherwise the tail is malformed
        // or has stray bytes, and it is left for the parser to judge.
        if (length != last.size() || !Text::isWhitespace(codePoint(last, length))) break;
        line.remove_suffix(length);
    }
    return line;
}

}  // namespace

MCPServer::MCPServer(BrimletDataStore store, SendCommand sendCommand, AwaitAcknowledgement awaitAcknowledgement,
                     Clock now, std::optional<Calendar> calendar)
    : store_(std::move(store)),
      sendCommand_(std::move(sendCommand)),
      awaitAcknowledgement_(std::move(awaitAcknowledgement)),
      now_(std::move(now)),
      calendar_(std::move(calendar)) {
    if (!awaitAcknowledgement_) {
        // Taken from store_, because the parameter was moved from above. The lambda holds its own
        // copy of the path and so does not depend on this object's address.
        std::filesystem::path directory = store_.files().directory();
        awaitAcknowledgement_ = [directory](const std::string& id) { return pollAcknowledgement(directory, id); };
    }
    if (!sendCommand_) sendCommand_ = [](const BrimletCommand& command) { BrimletIPC::post(command); };
    if (!now_) now_ = Date::now;
}

// Made on the first call and then kept, so a later change of the user's settings is not seen by
// this server. The member is mutable because const methods such as initialization of texts may
// need it.
const Calendar& MCPServer::calendar() const {
    if (!calendar_) calendar_ = Calendar::current();
    return *calendar_;
}

void MCPServer::run(const ReadLine& readLine, const Write& write, const Write& writePart) {
    // Points at the caller's function, so it is valid only during this call and is cleared at the
    // end. When handleLine() is called outside run() it stays null, and the whole reply comes back
    // as the return value.
    writePart_ = writePart ? &writePart : nullptr;
    while (auto line = readLine()) {
        if (auto reply = handleLine(*line)) write(*reply);
    }
    writePart_ = nullptr;
}

std::optional<std::string> MCPServer::handleLine(std::string_view line) {
    std::string_view text = trimmedLine(line);
    if (text.empty()) return std::nullopt;
    auto message = JSONValue::parse(text);
    // The id cannot be known when the text does not parse, so the reply carries a null one.
    if (!message) return error(JSONValue(), parseError, "Parse error").jsonString();
    if (const JSONValue::Array* batch = message->asArray()) {
        JSONValue::Array replies;
        for (const JSONValue& element : *batch) {
            // Batch elements take the tree route, because their replies must be gathered into one
            // array; a reply streamed ahead would land outside it. Notifications add nothing, and
            // a batch made only of them gets no reply line.
            if (auto reply = handleMessage(element)) replies.push_back(std::move(*reply));
        }
        if (replies.empty()) return std::nullopt;
        return JSONValue(std::move(replies)).jsonString();
    }
    // This declines only before it has run a tool, so falling through to handleMessage() never
    // runs a tool twice.
    if (auto reply = toolCallReply(*message)) return reply;
    auto reply = handleMessage(*message);
    if (!reply) return std::nullopt;
    return reply->jsonString();
}

std::optional<std::string> MCPServer::toolCallReply(const JSONValue& message) {
    const JSONValue* method = message["method"];
    const JSONValue* id = message["id"];
    // Without a usable id the message is a notification, which handleMessage() drops without
    // running it.
    if (!method || method->stringValue() != "tools/call" || !id || id->isNull()) return std::nullopt;
    const JSONValue* params = message["params"];
    const JSONValue* nameMember = params ? (*params)["name"] : nullptr;
    std::optional<std::string> name = nameMember ? nameMember->stringValue() : std::nullopt;
    if (!name || !toolNames().contains(*name)) return std::nullopt;  // the general path answers the error
    const JSONValue* arguments = (*params)["arguments"];
    // What the tree of result() writes, in key order, with the text escaped once.
    replyHead_ = "{\"id\":" + id->jsonString() + ",\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"";
    escapedListing_ = true;
    ToolOutcome outcome = callTool(*name, arguments ? *arguments : JSONValue(JSONValue::Object{}));
    escapedListing_ = false;
    const std::string& head = replyHead_;
    std::string reply;
    // The start and the earlier text are out already, so only the remaining text and the closing
    // part below are returned; adding the head again would corrupt the line.
    if (outcome.streamed) {
        reply = std::move(outcome.text);
    } else if (outcome.escaped) {
        // The listing's own buffer, moved along: a long one is not copied.
        reply = std::move(outcome.text);
        reply.insert(0, head);
    } else {
        // Quotes and line breaks of a listing grow by their backslashes.
        reply.reserve(head.size() + outcome.text.size() + outcome.text.size() / 4 + 64);
        reply = head;
        JSONWriter::appendStringContent(reply, outcome.text, false);
    }
    reply.push_back('"');
    reply += ",\"type\":\"text\"}],\"isError\":";
    reply += outcome.isError ? "true}}" : "false}}";
    return reply;
}

std::optional<JSONValue> MCPServer::handleMessage(const JSONValue& message) {
    const JSONValue* method = message["method"];
    std::optional<std::string> methodName = method ? method->stringValue() : std::nullopt;
    const JSONValue* id = message["id"];
    if (methodName) {
        if (!id || id->isNull()) return std::nullopt;  // a notification: not run, not answered
        const JSONValue* params = message["params"];
        return dispatch(*methodName, *id, params ? *params : JSONValue(JSONValue::Object{}));
    }
    // A message with a result or an error answers a request and must not be answered in turn.
    // Anything else without a method is invalid, and is reported under its own id if it has one.
    if (id && (message["result"] || message["error"])) return std::nullopt;  // the client's own response
    return error(id ? *id : JSONValue(), invalidRequest, "Invalid Request");
}

// Reached only with an id that is not null, so each branch returns a reply. An unknown method gets
// error -32601 with its name in the message.
std::optional<JSONValue> MCPServer::dispatch(const std::string& method, const JSONValue& id, const JSONValue& params) {
    if (method == "initialize") return result(id, initializeResult(params));
    if (method == "ping") return result(id, JSONValue(JSONValue::Object{}));
    if (method == "tools/list") return result(id, JSONValue::object({{"tools", JSONValue(tools())}}));
    if (method == "tools/call") return callToolRequest(id, params);
    if (method == "resources/list")
        return result(id, JSONValue::object({{"resources", JSONValue(JSONValue::Array{})}}));
    if (method == "prompts/list") return result(id, JSONValue::object({{"prompts", JSONValue(JSONValue::Array{})}}));
    return error(id, methodNotFound, "Method not found: " + method);
}

JSONValue MCPServer::initializeResult(const JSONValue& params) const {
    // A version the server supports is echoed back; for an unknown or missing one the preferred
    // first entry stands. Asking for "2024-11-05" gets that, asking for "1.0" gets "2025-06-18".
    std::string_view version = supportedProtocolVersions[0];
    const JSONValue* asked = params["protocolVersion"];
    if (auto text = asked ? asked->stringValue() : std::nullopt) {
        for (std::string_view supported : supportedProtocolVersions)
            if (*text == supported) version = supported;
    }
    return JSONValue::object({
        {"protocolVersion", version},
        {"capabilities", JSONValue::object({{"tools", JSONValue::object({{"listChanged", false}})}})},
        {"serverInfo", JSONValue::object({{"name", serverName}, {"title", serverTitle}, {"version", serverVersion}})},
        {"instructions", instructions},
    });
}

// Serves batch elements and the calls toolCallReply() declined. A missing or unknown name is a
// protocol error, while a tool that ran and failed gives a result with isError set.
// escapedListing_ is false on this route, so the tree writer is the one to escape the text.
std::optional<JSONValue> MCPServer::callToolRequest(const JSONValue& id, const JSONValue& params) {
    const JSONValue* nameMember = params["name"];
    std::optional<std::string> name = nameMember ? nameMember->stringValue() : std::nullopt;
    if (!name) return error(id, invalidParams, "Missing tool name");
    const JSONValue* arguments = params["arguments"];
    if (!toolNames().contains(*name)) return error(id, invalidParams, "Unknown tool: " + *name);
    ToolOutcome outcome = callTool(*name, arguments ? *arguments : JSONValue(JSONValue::Object{}));
    return result(id,
                  JSONValue::object({
                      {"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", outcome.text}})})},
                      {"isError", outcome.isError},
                  }));
}

JSONValue MCPServer::result(const JSONValue& id, JSONValue result) {
    return JSONValue::object({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

JSONValue MCPServer::error(const JSONValue& id, int code, std::string_view message) {
    return JSONValue::object({
        {"jsonrpc", "2.0"},
        {"id", id},
        {"error", JSONValue::object({{"code", code}, {"message", message}})},
    });
}

bool MCPServer::pollAcknowledgement(const std::filesystem::path& directory, std::string_view commandID,
                                    std::chrono::milliseconds timeout, std::chrono::milliseconds interval) {
    // The monotonic clock, so a wall-clock change never stretches or cuts the wait.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    const auto path = directory / std::string(BrimletFile::focusStatus);
    // The file is read once more after the last sleep: a loaded machine may
    // oversleep the deadline, and an acknowledgement written meanwhile counts.
    for (;;) {
        auto bytes = FileIO::readFile(path);
        // A missing, empty or unreadable file, or one holding another command's id, just means not
        // yet: the loop sleeps and reads again until the deadline.
        if (bytes && !bytes->empty()) {
            auto json = JSONValue::parse(*bytes);
            auto status = json ? fromJSON<FocusStatus>(*json) : std::unexpected(std::string());
            if (status && status->lastHandledCommandID == commandID) return true;
        }
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(interval);
    }
}

std::optional<std::string> MCPServer::readStandardInputLine() {
    // One reader for the life of the process: the server reads only here.
    static LineReader reader = LineReader::reading(STDIN_FILENO, maxLineBytes);
    auto line = reader.next();
    if (!line) return std::nullopt;
    // An overlong line must not come back as nothing, since that would end run(); the marker gets
    // an error reply and the session goes on.
    if (line->tooLong) return std::string(overlongLine);
    return std::move(line->text);
}

void MCPServer::writeStandardOutput(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the client has gone; the loop ends with its input
        // A pipe may take only part of the text, so the loop goes on with the rest.
        text.remove_prefix(static_cast<size_t>(n));
    }
}

void MCPServer::writeStandardOutputLine(std::string_view text) {
    // The text and its line break in one write, without copying the text.
    char newline = '\n';
    // iovec has no const pointer, hence the cast; writev only reads the bytes.
    struct iovec parts[2] = {{const_cast<char*>(text.data()), text.size()}, {&newline, 1}};
    size_t done = 0;
    const size_t total = text.size() + 1;
    while (done < total) {
        struct iovec rest[2];
        int count = 0;
        // Each round rebuilds the list from the count of bytes already written. With 10 bytes of
        // text and 4 written, the last 6 and the line feed remain; at 10 only the line feed does.
        // An empty text goes straight to the second case.
        if (done < text.size()) {
            rest[count++] = {static_cast<char*>(parts[0].iov_base) + done, text.size() - done};
            rest[count++] = parts[1];
        } else {
            rest[count++] = parts[1];
        }
        ssize_t n = ::writev(STDOUT_FILENO, rest, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the client has gone; the loop ends with its input
        done += static_cast<size_t>(n);
    }
}

}  // namespace brimlet
