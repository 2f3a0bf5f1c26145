/*
 * Reads the text of a desktop entry and turns it into a command that can be started without a
 * shell. parse fills a DesktopEntry from the main group, arguments splits its Exec line, and
 * command joins the two with the program path that the caller's resolver finds. mayRun and
 * applicationFolders answer a separate question, whether an entry may be started at all; command
 * does not ask it, so the caller has to. File tests and program lookup come in as callbacks, and
 * failures come back as an empty optional or an error text.
 */
#include "core/items/DesktopEntry.h"

#include <algorithm>

#include "core/items/ItemPath.h"
#include "core/items/UserDirectories.h"

namespace brimlet {

namespace {

// Returns a view into the given text, which must outlive it. The carriage return is cut at the end
// only, so files with CRLF line ends read the same as those with LF.
std::string_view trimmedSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The escapes of a string value: \s \n \t \r \\.
std::string unescapedValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        char next = value[++i];
        switch (next) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            // An unknown escape keeps its backslash, so a quoting escape such as \$ in an Exec
            // value still reaches arguments(), which reads it there.
            default:
                out += '\\';
                out += next;
        }
    }
    return out;
}

bool isTrue(std::string_view value) {
    return value == "true";
}

// Empty items are dropped, so "text/plain;text/html;" gives two items and not three.
std::vector<std::string> splitList(std::string_view value) {
    std::vector<std::string> items;
    std::string current;
    for (char c : value) {
        if (c == ';') {
            if (!current.empty()) items.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) items.push_back(current);
    return items;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    DesktopEntry entry;
    bool inMain = false;
    bool found = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            trimmedSpaces(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // After the last line, start moves one past the size, which ends the loop. Stopping at the
        // size itself would be ambiguous, since a text that ends in a line break also gets there.
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Each header switches the group on or off, so keys of a group such as "[Desktop
            // Action New]" cannot overwrite the main ones. found stays true once the main group
            // has been seen.
            inMain = line == "[Desktop Entry]";
            found = found || inMain;
            continue;
        }
        if (!inMain) continue;
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // Localised keys ("Name[de]") are left to their own group of readers.
        std::string_view key = trimmedSpaces(line.substr(0, equals));
        // Trimming comes before unescaping, so a space written as \s at either end survives. An
        // Exec value is unescaped twice: \\$ in the file becomes \$ here, and arguments() turns
        // that into a plain $ inside quotes.
        std::string value = unescapedValue(trimmedSpaces(line.substr(equals + 1)));
        if (key == "Type")
            entry.type = value;
        else if (key == "Name")
            entry.name = value;
        else if (key == "Exec")
            entry.exec = value;
        else if (key == "TryExec")
            entry.tryExec = value;
        else if (key == "Path")
            entry.path = value.empty() ? std::nullopt : std::optional(value);
        else if (key == "Icon")
            entry.icon = value.empty() ? std::nullopt : std::optional(value);
        else if (key == "Terminal")
            entry.terminal = isTrue(value);
        else if (key == "Hidden")
            entry.hidden = isTrue(value);
        else if (key == "NoDisplay")
            entry.noDisplay = isTrue(value);
        else if (key == "MimeType")
            entry.mimeTypes = splitList(value);
    }
    if (!found) return std::nullopt;
    return entry;
}

// Reads the line once from left to right, collecting the argument in progress in current. With the
// name Pad, the line app "a b" --title=%c %f gives app, a b and --title=Pad; the lone %f leaves
// nothing behind.
std::expected<std::vector<std::string>, std::string> DesktopEntry::arguments(std::string_view exec,
                                                                             const DesktopEntry& entry,
                                                                             std::string_view entryPath) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    // An argument that was a field code alone expands to its values, or to nothing.
    bool fieldOnly = false;
    size_t i = 0;
    // Ends the argument in progress. Between arguments inArgument is false and nothing is added,
    // so a run of spaces makes no empty arguments.
    auto finish = [&] {
        // inArgument, and not the length of current, tells whether an argument exists: a quoted ""
        // is passed on as an empty argument, while a lone %f is dropped.
        if (inArgument && !(fieldOnly && current.empty())) arguments.push_back(current);
        current.clear();
        inArgument = false;
        fieldOnly = false;
    };
    while (i < exec.size()) {
        char c = exec[i];
        if (c == ' ' || c == '\t') {
            finish();
            ++i;
            continue;
        }
        if (c == '"') {
            // A quoted argument: the backslash escapes ", `, $ and \ only.
            inArgument = true;
            fieldOnly = false;
            ++i;
            bool closed = false;
            // Inside the quotes, spaces and percent signs are copied like other characters, so no
            // field code is expanded there.
            while (i < exec.size()) {
                char q = exec[i];
                if (q == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (q == '\\') {
                    if (i + 1 >= exec.size()) return std::unexpected("The Exec line ends inside a quote.");
                    char e = exec[i + 1];
                    if (e != '"' && e != '`' && e != '$' && e != '\\')
                        return std::unexpected("The Exec line escapes a character that needs no escape.");
                    current += e;
                    i += 2;
                    continue;
                }
                current += q;
                ++i;
            }
            if (!closed) return std::unexpected("The Exec line has a quote that is not closed.");
            // The closing quote does not end the argument; only a space, a tab or the end of the
            // line does. So "a b"c becomes the single argument a bc.
            continue;
        }
        if (c == '%') {
            if (i + 1 >= exec.size()) return std::unexpected("The Exec line ends in a lone %.");
            char code = exec[i + 1];
            // True only when the code is a whole argument: nothing has begun before it, and a
            // space, a tab or the end follows. It is worked out before i moves past the code.
            bool alone = !inArgument && (i + 2 >= exec.size() || exec[i + 2] == ' ' || exec[i + 2] == '\t');
            i += 2;
            switch (code) {
                case '%':
                    current += '%';
                    inArgument = true;
                    break;
                case 'f':
                case 'F':
                case 'u':
                case 'U':
                case 'd':
                case 'D':
                case 'n':
                case 'N':
                case 'v':
                case 'm':
                    // No files are passed; the deprecated codes are dropped.
                    if (!inArgument) fieldOnly = alone;
                    // Marks an argument as begun even though no text was added, so in --file=%f
                    // the part --file= is kept.
                    inArgument = true;
                    break;
                case 'i':
                    // Standing alone means that no argument is in progress, so the two can go
                    // straight into the list without upsetting the order. Without an icon the code
                    // adds nothing.
                    if (alone) {
                        if (entry.icon) {
                            arguments.push_back("--icon");
                            arguments.push_back(*entry.icon);
                        }
                    } else {
                        return std::unexpected("The Exec line uses %i inside an argument.");
                    }
                    break;
                case 'c':
                    // The inserted name is not scanned again, so a name with spaces stays within
                    // one argument and a percent sign in it is not taken for a field code.
                    current += entry.name;
                    inArgument = true;
                    break;
                case 'k':
                    current += std::string(entryPath);
                    inArgument = true;
                    break;
                default:
                    return std::unexpected(std::string("The Exec line uses the unknown field code %") + code + ".");
            }
            continue;
        }
        current += c;
        inArgument = true;
        fieldOnly = false;
        ++i;
    }
    // The last argument has no space after it to end it.
    finish();
    // Callers rely on this: command() takes the front of the list without checking that there is
    // one.
    if (arguments.empty()) return std::unexpected("The Exec line names no program.");
    return arguments;
}

namespace DesktopEntryLaunch {

// The executable mark is enough by itself; the folders are looked at only without it.
bool mayRun(std::string_view entryPath, const std::vector<std::string>& applicationFolders, bool isExecutable) {
    if (isExecutable) return true;
    for (const std::string& folder : applicationFolders)
        if (ItemPath::isInside(entryPath, folder)) return true;
    return false;
}

// The user's own folder comes first, then the folders of dataDirs in their order, then the Flatpak
// ones.
std::vector<std::string> applicationFolders(std::optional<std::string_view> dataHome,
                                            std::optional<std::string_view> dataDirs, std::string_view home) {
    std::vector<std::string> folders;
    // A relative dataHome is treated like an unset one, and the default under the home folder is
    // used.
    std::string homeData = dataHome && dataHome->starts_with('/')
                               ? std::string(*dataHome)
                               : ItemPath::appending(UserDirectories::homeFolder(home), ".local/share");
    folders.push_back(ItemPath::appending(homeData, "applications"));
    // The default replaces only an unset or empty list. A list with no absolute folder in it adds
    // nothing here.
    std::string_view dirs = dataDirs && !dataDirs->empty() ? *dataDirs : "/usr/local/share/:/usr/share/";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        std::string_view dir = dirs.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? dirs.size() + 1 : end + 1;
        // Only absolute folders: a relative one would depend on where we were started.
        if (dir.starts_with('/')) folders.push_back(ItemPath::appending(dir, "applications"));
    }
    // Sessions started without Flatpak's profile script still have its applications.
    for (std::string exported : {ItemPath::appending(homeData, "flatpak/exports/share/applications"),
                                 std::string("/var/lib/flatpak/exports/share/applications")})
        if (std::find(folders.begin(), folders.end(), exported) == folders.end()) folders.push_back(exported);
    return folders;
}

// The checks on the entry's own fields come before its Exec line is split, and the first failure
// decides the error text.
std::expected<Command, std::string> command(const DesktopEntry& entry, std::string_view entryPath,
                                            const Resolver& resolve, const std::optional<std::string>& terminal) {
    if (entry.type != "Application") return std::unexpected("The entry is not an application.");
    if (entry.hidden) return std::unexpected("The entry is hidden.");
    if (!entry.exec) return std::unexpected("The entry has no Exec line.");
    // Only whether TryExec resolves counts here; the program that runs is the first Exec argument.
    if (entry.tryExec && !resolve(*entry.tryExec)) return std::unexpected("The entry's program is not installed.");
    auto arguments = DesktopEntry::arguments(*entry.exec, entry, entryPath);
    if (!arguments) return std::unexpected(arguments.error());
    std::optional<std::string> program = resolve(arguments->front());
    if (!program) return std::unexpected("The entry's program " + arguments->front() + " cannot be found.");
    Command command;
    command.workingFolder = entry.path;
    if (entry.terminal) {
        if (!terminal) return std::unexpected("The entry needs a terminal and none is installed.");
        command.executable = *terminal;
        // For an Exec line of vim -R %f that resolves to /usr/bin/vim, the terminal receives -e,
        // /usr/bin/vim and -R. The first Exec argument is skipped below because its resolved path
        // already stands here.
        command.arguments = {"-e", *program};
        command.arguments.insert(command.arguments.end(), arguments->begin() + 1, arguments->end());
        return command;
    }
    command.executable = *program;
    // The program itself is left out, so arguments holds only what follows it.
    command.arguments.assign(arguments->begin() + 1, arguments->end());
    return command;
}

// Folders are tried in the order of the list and the first match wins, so an earlier folder hides
// a program of the same name in a later one.
std::optional<std::string> findProgram(const std::string& program, std::string_view searchPath,
                                       const FileTest& isExecutableFile) {
    if (program.empty()) return std::nullopt;
    // A name with a slash is a path and is never looked up in the list.
    if (program.find('/') != std::string::npos) {
        // Only absolute paths: a relative one would depend on where we were started.
        if (program.front() == '/' && isExecutableFile(program)) return program;
        return std::nullopt;
    }
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        std::string_view dir =
            searchPath.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? searchPath.size() + 1 : end + 1;
        // This also skips the empty pieces that a doubled or trailing colon leaves.
        if (!dir.starts_with('/')) continue;
        std::string candidate = ItemPath::appending(dir, program);
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace DesktopEntryLaunch

}  // namespace brimlet
