/*
 * Builds two texts for registering the server, one shell command and one JSON object. Each takes
 * the executable's path and escapes it for its own target, by shell quoting or by JSON escaping,
 * so the path must be passed in raw. The functions keep no state and can be called in any order.
 */
#include "core/mcp/MCPClientSetup.h"

#include "core/storage/BrimletPaths.h"

namespace brimlet::MCPClientSetup {

std::string executablePath() {
    std::string path = BrimletPaths::commandExecutable().string();
    return path.empty() ? std::string(fallbackExecutable) : path;
}

std::string shellQuoted(std::string_view text) {
    auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
               c == '_' || c == '-' || c == '+' || c == ',' || c == ':' || c == '@' || c == '%';
    };
    // An empty text needs quotes too, or the shell would see no word at all.
    bool needsQuotes = text.empty();
    for (char c : text) needsQuotes = needsQuotes || !plain(c);
    if (!needsQuotes) return std::string(text);
    // Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string claudeCommand(std::string_view executable) {
    return "claude mcp add brimletbrimlet -- " + shellQuoted(executable) + " --mcp";
}

namespace {
std::string jsonString(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\u00";
                    out += hex[byte >> 4];
                    out += hex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}
}  // namespace

std::string configSnippet(std::string_view executable) {
    return "{\n"
           "  \"mcpServers\": {\n"
           "    \"brimletbrimlet\": {\n"
           "      \"command\": " +
           jsonString(executable) +
           ",\n"
           "      \"args\": [\"--mcp\"]\n"
           "    }\n"
           "  }\n"
           "}";
}

}  // namespace brimlet::MCPClientSetup
