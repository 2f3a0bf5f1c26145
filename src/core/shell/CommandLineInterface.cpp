/*
 * Handles the options that finish without starting the application. handle() picks the first
 * argument beginning with "--", fetches its operand through value() if it takes one, and then
 * prints text or posts a command through the callbacks in IO. The returned status ends the
 * process; an empty result lets the start go on.
 */
#include "core/shell/CommandLineInterface.h"

#include <locale.h>
#include <clocale>
#include <cstdlib>

#include "core/settings/SettingTypes.h"

namespace brimlet::CommandLineInterface {

namespace {

constexpr std::string_view kUsageLines =
    "\n\n"
    "Usage: BrimletBrimlet [option]\n"
    "  (no option)        Start the app\n"
    "  --mcp              Run the Model Context Protocol server on stdio\n"
    "  --agent-hook <agent>  Hook for Claude Code (claude) or Codex (codex); reads the event on stdin\n"
    "  --toggle           Open or close the brimlet of the running app\n"
    "  --open <tab>       Open a tab: home, tray, calendar, tasks, notes, focus, clipboard, saved, mirror, shortcuts, "
    "agents\n"
    "  --close            Close the brimlet\n"
    "  --focus [minutes]  Start a focus timer (default 25; 0 = stopwatch)\n"
    "  --stop-focus       Stop the focus timer\n"
    "  --version          Print the version\n"
    "  --help             Show this help";

// strtod in the C locale; the whole text must be consumed, no blanks allowed.
std::optional<double> readMinutes(const std::string& text) {
    // strtod skips leading blanks by itself, so they are refused here. Empty text would pass the
    // end check below and read as 0.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // Created once and kept for the life of the process. The C locale makes "2.5" parse the same
    // under a user locale with a decimal comma.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    double value = strtod_l(text.c_str(), &end, cLocale);
    // "25m" stops at the m and is refused as a whole. "inf" and "nan" are consumed fully and do
    // get through.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

void postAction(const IO& io, BrimletCommand::Action action) {
    io.post(BrimletCommand(action));
}

}  // namespace

const std::string& usage() {
    static const std::string text =
        "BrimletBrimlet " + std::string(BrimletBrimletVersion::current) + std::string(kUsageLines);
    return text;
}

std::optional<std::string> value(std::string_view option, std::span<const std::string> arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        // The first match decides: in "--focus --focus 10" the operand would be "--focus", so the
        // result is empty and the 10 is never reached.
        if (arguments[i] != option) continue;
        // Only a double dash marks an option, so "-5" still counts as an operand.
        if (i + 1 >= arguments.size() || arguments[i + 1].starts_with("--")) return std::nullopt;
        return arguments[i + 1];
    }
    return std::nullopt;
}

std::optional<int> handle(std::span<const std::string> arguments, const IO& io) {
    const std::string* option = nullptr;
    // Plain words before the option are skipped and later options are ignored: "--toggle --help"
    // toggles and prints no help.
    for (const auto& argument : arguments) {
        if (argument.starts_with("--")) {
            option = &argument;
            break;
        }
    }
    if (!option) return std::nullopt;

    using Action = BrimletCommand::Action;
    if (*option == "--help") {
        io.out(usage() + "\n");
        return 0;
    }
    if (*option == "--version") {
        io.out(std::string(BrimletBrimletVersion::current) + "\n");
        return 0;
    }
    if (*option == "--toggle") {
        postAction(io, Action::toggleBrimlet);
        return 0;
    }
    if (*option == "--close") {
        postAction(io, Action::closeBrimlet);
        return 0;
    }
    if (*option == "--open") {
        // A missing name means home, as in "--open" alone or "--open --close".
        std::string name = value("--open", arguments).value_or("home");
        // Checked before posting, so an unknown name gives an error and status 2 and no command
        // goes out.
        if (!enumFromRaw<BrimletTab>(name)) {
            io.err("Unknown tab \u201C" + name + "\u201D.\n");
            return 2;
        }
        BrimletCommand command(Action::openBrimlet);
        command.tab = name;
        io.post(command);
        return 0;
    }
    if (*option == "--focus") {
        double minutes = 25;
        if (auto text = value("--focus", arguments)) {
            // Text that is not a number keeps the default without an error: "--focus abc" posts
            // 25, "--focus 0" posts 0.
            if (auto parsed = readMinutes(*text)) minutes = *parsed;
        }
        BrimletCommand command(Action::focusStart);
        command.minutes = minutes;
        io.post(command);  // a non-finite value cannot be written, so nothing is posted
        return 0;
    }
    if (*option == "--stop-focus") {
        postAction(io, Action::focusStop);
        return 0;
    }
    // An option without a branch above, such as --mcp, gives the same empty result as no option at
    // all.
    return std::nullopt;
}

}  // namespace brimlet::CommandLineInterface
