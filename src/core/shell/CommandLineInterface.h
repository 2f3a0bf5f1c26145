#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/BrimletCommand.h"

namespace brimlet {

// The one-shot options: print the usage or the version, or post one command
// to the running application, and end. Never touches a data file, never waits.
namespace CommandLineInterface {

struct IO {
    std::function<void(std::string_view)> out;
    std::function<void(std::string_view)> err;
    std::function<void(const BrimletCommand&)> post;
};

const std::string& usage();

// A status when the option was handled; nothing when the application starts.
std::optional<int> handle(std::span<const std::string> arguments, const IO& io);

// The argument after the first one equal to `option`, unless it is missing or
// begins with "--".
std::optional<std::string> value(std::string_view option, std::span<const std::string> arguments);

}  // namespace CommandLineInterface

}  // namespace brimlet
