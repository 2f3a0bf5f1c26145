/*
 * Matches a terminal path to the processes holding its master side by comparing index numbers. The
 * index comes from the path on one side and, on the other, from the fdinfo text of each descriptor
 * that links to the master device. A path without an index ends the search before any process is
 * looked at.
 */
#include "core/agents/PseudoTerminalOwner.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace brimlet::PseudoTerminalOwner {

namespace {

// Digits only, to the end of the text: a sign, a trailing character or a value beyond 32 bits
// gives nothing.
std::optional<uint32_t> number(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    uint32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Also filters the folder listing, since entries such as "self" are not numbers and so are no
// process.
std::optional<int32_t> pidOf(const std::string& name) {
    auto value = number(name);
    if (!value || *value == 0 || *value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(*value);
}

bool isMaster(const std::filesystem::path& link) {
    std::error_code error;
    // The error_code form reports a descriptor closed in the meantime, or one that may not be
    // read, without throwing.
    std::filesystem::path target = std::filesystem::read_symlink(link, error);
    return !error && (target == "/dev/ptmx" || target == "/dev/pts/ptmx");
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<uint32_t> ptsIndex(std::string_view ttyPath) {
    constexpr std::string_view prefix = "/dev/pts/";
    if (!ttyPath.starts_with(prefix)) return std::nullopt;
    return number(ttyPath.substr(prefix.size()));
}

std::optional<uint32_t> ttyIndex(std::string_view fdinfo) {
    constexpr std::string_view key = "tty-index:";
    size_t at = 0;
    while (at < fdinfo.size()) {
        size_t end = fdinfo.find('\n', at);
        // The last line may lack a newline; it then runs to the end of the text.
        std::string_view line = fdinfo.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (line.starts_with(key)) {
            line.remove_prefix(key.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
            return number(line);
        }
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return std::nullopt;
}

std::vector<int32_t> processes(std::string_view ttyPath, const std::filesystem::path& procRoot) {
    std::vector<int32_t> found;
    auto index = ptsIndex(ttyPath);
    if (!index) return found;
    std::error_code error;
    // If the folder cannot be opened, the iterator equals the end and the loop body never runs.
    for (const auto& process : std::filesystem::directory_iterator(procRoot, error)) {
        auto pid = pidOf(process.path().filename().string());
        if (!pid) continue;
        std::error_code fdError;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
            if (!isMaster(fd.path())) continue;
            // The fdinfo entry has the descriptor's own number as its name. A text without an
            // index gives nothing, which never equals the index held here.
            if (ttyIndex(readText(process.path() / "fdinfo" / fd.path().filename())) == index) {
                found.push_back(*pid);
                // One match is enough, and stopping keeps a pid with several such descriptors from
                // being listed twice.
                break;
            }
        }
    }
    // Directory order is unspecified, so the result is sorted to be stable.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace brimlet::PseudoTerminalOwner
