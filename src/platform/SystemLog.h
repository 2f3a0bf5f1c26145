#pragma once

#include <functional>
#include <string_view>

namespace brimlet {

// The few lines the application writes to the system log: standard error,
// which the session's journal collects.
namespace SystemLog {

void write(std::string_view line);
// Tests read the lines through a sink; nothing restores standard error.
void setSink(std::function<void(std::string_view)> sink);

}  // namespace SystemLog

}  // namespace brimlet
