#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace brimlet {

// Which processes hold the master side of a pseudo-terminal: for an agent's
// "/dev/pts/N", the terminal emulator whose window shows it.
namespace PseudoTerminalOwner {

// N of "/dev/pts/N"; nothing for any other path.
std::optional<uint32_t> ptsIndex(std::string_view ttyPath);
// The "tty-index:" of a /proc/<pid>/fdinfo/<fd> text.
std::optional<uint32_t> ttyIndex(std::string_view fdinfo);

// Every process under `procRoot` with a /dev/ptmx descriptor whose tty-index
// is the terminal's, lowest pid first. Processes that cannot be read (another
// user's) are skipped.
std::vector<int32_t> processes(std::string_view ttyPath, const std::filesystem::path& procRoot = "/proc");

}  // namespace PseudoTerminalOwner

}  // namespace brimlet
