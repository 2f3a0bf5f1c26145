/*
 * Finds the terminal a process belongs to by climbing its chain of parents until a record carries
 * a terminal number that can be turned into a device path. The number is unpacked into major and
 * minor, tried first as a pseudo-terminal path, then looked up by scanning the device folders.
 * Each candidate path is checked against the device itself before it is returned.
 */
#include "core/agents/ProcessTTY.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace brimlet::ProcessTTY {

namespace {

// The test comes after a read and steps start at 0, so 7 allows eight records.
constexpr int kMaxSteps = 7;

bool isDevice(const std::string& path, dev_t device) {
    // st_rdev is the device a node stands for; st_dev would be the file system holding it.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device;
}

std::optional<std::string> searchFolder(const char* folder, dev_t device) {
    DIR* dir = ::opendir(folder);
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    int looked = 0;
    while (dirent* entry = ::readdir(dir)) {
        // Bounds the scan; skipped dot entries count too.
        if (++looked > 4096) break;
        if (entry->d_name[0] == '.') continue;
        std::string path = std::string(folder) + "/" + entry->d_name;
        if (isDevice(path, device)) {
            found = path;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::optional<std::string> deviceName(uint32_t terminalDevice) {
    if (terminalDevice == 0) return std::nullopt;
    // tty_nr packs the minor number's low byte into bits 0-7 and its high bits into 20-31.
    unsigned major = (terminalDevice >> 8) & 0xFFF;
    // For 0x8803 the major is 136 and the minor 3; bit 20 of the number becomes bit 8 of the
    // minor.
    unsigned minor = (terminalDevice & 0xFF) | ((terminalDevice >> 12) & 0xFFF00);
    dev_t device = makedev(major, minor);
    // Pseudo-terminal slaves (majors 136-143) are the common case: no search needed.
    if (major >= 136 && major <= 143) {
        // Each of these majors covers 256 terminals, so major 137 with minor 4 is "/dev/pts/260".
        std::string path = "/dev/pts/" + std::to_string((major - 136) * 256 + minor);
        if (isDevice(path, device)) return path;
    }
    if (auto path = searchFolder("/dev/pts", device)) return path;
    return searchFolder("/dev", device);
}

std::optional<std::string> controllingTerminal(int32_t startPID,
                                               const std::function<std::optional<ProcessRecord>(int32_t)>& readRecord,
                                               const std::function<std::optional<std::string>(uint32_t)>& name) {
    int32_t pid = startPID;
    for (int step = 0;; ++step) {
        auto record = readRecord(pid);
        if (!record) return std::nullopt;
        // A terminal that cannot be named does not end the walk; the parent is tried next.
        if (record->terminalDevice != 0)
            if (auto path = name(record->terminalDevice); path && !path->empty()) return path;
        int32_t parent = record->parentPID;
        // Stops before pid 1 and at a process listed as its own parent, which would repeat the
        // same read.
        if (step >= kMaxSteps || parent < 2 || parent == pid) return std::nullopt;
        pid = parent;
    }
}

std::optional<std::string> controllingTerminal() {
    return controllingTerminal(static_cast<int32_t>(::getpid()), &ProcessRecord::read, &deviceName);
}

}  // namespace brimlet::ProcessTTY
