// Zip archives through the extraction path: whatever the archive holds,
// nothing appears outside the extraction folder, every link made inside
// leads inside, and a failed extraction leaves the folder empty.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "FuzzSupport.h"
#include "platform/linux/LibArchiveArchiver.h"

using namespace brimlet;
namespace fs = std::filesystem;

namespace {

// In memory where the machine has a tmpfs: on a journalled disk each run's
// folders cost milliseconds to make and take away, far more than the run.
fs::path scratch() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

const fs::path& root() {
    // Never destroyed, so the handler at exit still has it.
    static const fs::path* made = [] {
        std::string pattern = (scratch() / "brimlet-fuzz-archive-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        // Taken away when the fuzzer ends without a finding (a finding
        // leaves it as the input left it).
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(root(), ec);
        });
        return new fs::path(pattern);
    }();
    return *made;
}

bool isInside(const fs::path& path, const fs::path& folder) {
    auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path archive = root() / "input.zip";
    const fs::path out = root() / "out";
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directory(out, ec);
    if (FILE* file = std::fopen(archive.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    // A small cap keeps each run quick; the cap is what a bomb meets.
    bool ok = LibArchiveArchiver(uint64_t(4) << 20).extract(archive.string(), out.string());

    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(root(), ec)) {
        ++entries;
        auto name = entry.path().filename();
        fuzz::fuzzCheck(name == "input.zip" || name == "out", "nothing is written beside the folder",
                        name.string());
    }
    fuzz::fuzzCheck(entries <= 2, "nothing is written beside the folder");
    const fs::path real = fs::canonical(out, ec);
    size_t inside = 0;
    for (fs::recursive_directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec)) {
        ++inside;
        if (!it->is_symlink(ec)) continue;
        fs::path leads = fs::weakly_canonical(it->path(), ec);
        if (!ec) fuzz::fuzzCheck(isInside(leads, real) || leads == real, "a link leads inside", it->path().string());
    }
    if (!ok) fuzz::fuzzCheck(inside == 0, "a failed extraction takes back what it wrote");
    return 0;
}
