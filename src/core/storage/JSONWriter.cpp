#include "core/storage/JSONWriter.h"

#include "core/storage/UTF8.h"

#include <array>
#include <charconv>
#include <cmath>

namespace brimlet::JSONWriter {

namespace {

constexpr double kTwoTo53 = 9007199254740992.0;

// Bytes that end a run of text copied as it stands: controls, quote,
// backslash, slash (escaped on request) and every byte of a multi-byte
// sequence (checked as UTF-8).
constexpr auto kEndsRun = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || c == '/';
    return table;
}();

class Writer {
public:
    Writer(std::string& out, Options options) : out(out), options_(options) {}

    bool write(const JSONValue& value, int depth) {
        switch (value.kind()) {
            case JSONValue::Kind::Null:
                out.append("null");
                return true;
            case JSONValue::Kind::Bool:
                out.append(*value.asBool() ? "true" : "false");
                return true;
            case JSONValue::Kind::Number: {
                if (const std::string* digits = value.integerText()) {
                    out.append(*digits);
                    return true;
                }
                auto text = numberText(*value.asNumber());
                if (!text) return false;
                out.append(*text);
                return true;
            }
            case JSONValue::Kind::String:
                appendString(out, *value.asString(), options_.escapeSlashes);
                return true;
            case JSONValue::Kind::Array: {
                const auto& elements = *value.asArray();
                if (elements.empty()) {
                    out.append("[]");
                    return true;
                }
                out.push_back('[');
                bool first = true;
                for (const auto& element : elements) {
                    if (!first) out.push_back(',');
                    first = false;
                    newline(depth + 1);
                    if (!write(element, depth + 1)) return false;
                }
                newline(depth);
                out.push_back(']');
                return true;
            }
            case JSONValue::Kind::Object: {
                const auto& members = *value.asObject();  // std::map: keys already ascending
                if (members.empty()) {
                    out.append("{}");
                    return true;
                }
                out.push_back('{');
                bool first = true;
                for (const auto& [key, member] : members) {
                    if (!first) out.push_back(',');
                    first = false;
                    newline(depth + 1);
                    appendString(out, key, options_.escapeSlashes);
                    out.append(options_.pretty ? " : " : ":");
                    if (!write(member, depth + 1)) return false;
                }
                newline(depth);
                out.push_back('}');
                return true;
            }
        }
        return false;
    }

    std::string& out;

private:
    void newline(int depth) { appendNewline(out, options_, depth); }

    Options options_;
};

}  // namespace

std::optional<std::string> numberText(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    char buffer[64];
    std::to_chars_result result;
    if (value == std::round(value) && std::fabs(value) < kTwoTo53) {
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    } else {
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    return std::string(buffer, result.ptr);
}

void appendString(std::string& out, std::string_view text, bool escapeSlashes) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    size_t i = 0;
    while (i < text.size()) {
        // Copy the longest run that needs no escaping in one go.
        size_t run = i;
        while (run < text.size()) {
            unsigned char c = static_cast<unsigned char>(text[run]);
            if (kEndsRun[c] && (c != '/' || escapeSlashes)) break;
            ++run;
        }
        out.append(text.substr(i, run - i));
        i = run;
        if (i >= text.size()) break;
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t length = UTF8::validSequenceLength(text.substr(i));
            if (length == 0) {
                out.append("\xEF\xBF\xBD");
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '/':
                out.append("\\/");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\b':
                out.append("\\b");
                break;
            case '\f':
                out.append("\\f");
                break;
            default:
                out.append("\\u00");
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
        }
        ++i;
    }
    out.push_back('"');
}

std::optional<std::string> write(const JSONValue& value, Options options) {
    std::string out;
    if (!append(out, value, options)) return std::nullopt;
    return out;
}

bool append(std::string& out, const JSONValue& value, Options options, int depth) {
    Writer writer(out, options);
    return writer.write(value, depth);
}

void appendNewline(std::string& out, Options options, int depth) {
    if (!options.pretty) return;
    out.push_back('\n');
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

}  // namespace brimlet::JSONWriter
