/*
 * Works out where the program's data, settings and executables are, from environment variables,
 * the password database and the /proc/self/exe link. The data and settings folders go through
 * xdgBase, which falls back to a folder under homeDirectory(). Nothing is cached, so a changed
 * environment shows in the next call, and nothing is created on disk.
 */
#include "core/storage/BrimletPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace brimlet::BrimletPaths {

namespace {

// Unset and empty variables both give an empty string, so callers need one test for either.
std::string envValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string passwordHome(const char* user) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, hence the fixed size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    int rc = user ? getpwnam_r(user, &entry, buffer.data(), buffer.size(), &result)
                  : getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result);
    if (rc != 0 || !result || !result->pw_dir) return {};
    // pw_dir points into buffer, so the text is copied out before buffer goes away.
    return result->pw_dir;
}

// An XDG base variable counts only when it holds an absolute path.
std::filesystem::path xdgBase(const char* variable, const char* fallback) {
    std::string value = envValue(variable);
    if (!value.empty() && value.front() == '/') return value;
    return homeDirectory() / fallback;
}

}  // namespace

std::filesystem::path homeDirectory() {
    std::string home = envValue("HOME");
    if (home.empty()) home = passwordHome(nullptr);
    if (home.empty()) home = "/";
    return home;
}

std::string expandTilde(std::string_view path) {
    if (path.empty() || path.front() != '~') return std::string(path);
    size_t slash = path.find('/');
    // For "~bob/x" the slash is at 4 and the user is the 3 characters "bob"; for "~/x" the length
    // is 0, which selects our own home.
    std::string_view user = path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
    std::string home = user.empty() ? homeDirectory().string() : passwordHome(std::string(user).c_str());
    // An unknown user leaves the path as written, tilde included.
    if (home.empty()) return std::string(path);
    if (slash == std::string_view::npos) return home;
    // With a home of "/", "~/x" would otherwise become "//x".
    if (!home.empty() && home.back() == '/') home.pop_back();
    return home + std::string(path.substr(slash));
}

std::filesystem::path dataDirectory() {
    std::string configured = envValue("BRIMLETBRIMLET_DATA_DIR");
    if (!configured.empty()) return expandTilde(configured);
    return defaultDataDirectory();
}

std::filesystem::path defaultDataDirectory() {
    return xdgBase("XDG_DATA_HOME", ".local/share") / appName;
}

std::filesystem::path configDirectory() {
    return xdgBase("XDG_CONFIG_HOME", ".config") / appName;
}

std::filesystem::path commandExecutable() {
    std::error_code error;
    auto link = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return commandExecutableFromLink(link.string());
}

std::filesystem::path commandExecutableFromLink(std::string_view link) {
    // The kernel marks an executable replaced on disk since it started (an
    // upgrade) with this suffix; the new file is at the plain path.
    constexpr std::string_view deleted = " (deleted)";
    if (link.ends_with(deleted)) link.remove_suffix(deleted.size());
    std::filesystem::path path(link);
    // "/opt/brimletbrimlet-app (deleted)" ends up as "/opt/brimletbrimlet"; other file names pass
    // through unchanged.
    if (path.filename() == applicationExecutableName) path.replace_filename(commandExecutableName);
    return path;
}

}  // namespace brimlet::BrimletPaths
