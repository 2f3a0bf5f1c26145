/*
 * Turns the text of a process's stat file into a record, or into nothing when a needed field is
 * missing or malformed. The read step only fetches the text; parse splits it around the name in
 * parentheses, taking the pid before it and counting fields after it. A caller therefore gets a
 * full record or none.
 */
#include "core/agents/ProcessRecord.h"

#include <charconv>
#include <string>

#include "core/storage/FileIO.h"

namespace brimlet {

namespace {

// Succeeds only when the number fills the whole text: "12x", an empty text and a value too large
// for T all fail.
template <class T>
bool parseNumber(std::string_view text, T& out) {
    auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

std::optional<ProcessRecord> ProcessRecord::parse(std::string_view line) {
    size_t open = line.find('(');
    // The last parenthesis closes the name, which may hold some of its own: "7 (a) b) S 1" has the
    // name "a) b".
    size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    ProcessRecord record;
    std::string_view pidText = line.substr(0, open);
    while (!pidText.empty() && pidText.back() == ' ') pidText.remove_suffix(1);
    if (!parseNumber(pidText, record.pid)) return std::nullopt;

    // After the name: state, ppid, pgrp, session, tty_nr, ... starttime is the 20th.
    std::string_view rest = line.substr(close + 1);
    size_t index = 0;
    // Read as signed because the kernel prints this field as signed; the cast at the end keeps the
    // bits.
    int32_t terminal = 0;
    bool haveParent = false, haveTerminal = false, haveStart = false;
    while (!rest.empty()) {
        size_t begin = rest.find_first_not_of(" \n");
        if (begin == std::string_view::npos) break;
        rest.remove_prefix(begin);
        size_t end = rest.find_first_of(" \n");
        std::string_view field = rest.substr(0, end);
        // The index is 0 at the state, so the parent is 1 and the terminal 4.
        if (index == 1) haveParent = parseNumber(field, record.parentPID);
        if (index == 4) haveTerminal = parseNumber(field, terminal);
        if (index == 19) {
            haveStart = parseNumber(field, record.startTime);
            break;
        }
        ++index;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end);
    }
    if (!haveParent || !haveTerminal || !haveStart) return std::nullopt;
    record.terminalDevice = static_cast<uint32_t>(terminal);
    return record;
}

std::optional<ProcessRecord> ProcessRecord::read(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto text = FileIO::readFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!text) return std::nullopt;
    return parse(*text);
}

}  // namespace brimlet
