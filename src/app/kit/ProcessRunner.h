#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brimlet {

struct ProcessResult {
    int32_t status = -1;  // exit status; -1 when it could not start or ran past its time limit
    std::string output;   // standard output and error together; "" when not valid UTF-8
};

// Child processes with their output. The synchronous form never blocks longer
// than its time limit, so a hung child cannot freeze the main thread.
namespace ProcessRunner {

inline constexpr std::chrono::milliseconds defaultTimeLimit{10000};

ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                  const std::optional<std::string>& currentDirectory = std::nullopt,
                  std::chrono::milliseconds timeLimit = defaultTimeLimit);

// Runs on the thread pool; the completion runs on the main thread.
void runAsync(const std::string& executable, const std::vector<std::string>& arguments,
              const std::optional<std::string>& currentDirectory,
              std::function<void(int32_t status, std::string output)> completion,
              std::chrono::milliseconds timeLimit = std::chrono::minutes(10));

}  // namespace ProcessRunner

}  // namespace brimlet
