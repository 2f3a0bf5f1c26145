#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/storage/FileIO.h"
#include "core/storage/JSONFileStore.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

using test::readFile;
using test::TempDir;

// What the disk held each time a flush ran, and what the next flush answers.
struct FlushLog {
    std::filesystem::path target;
    std::vector<std::string> events;
    int failFileDataWith = 0;
    std::vector<int> failFolderWith;  // one errno per call, in turn; 0 succeeds
};
FlushLog* flushLog = nullptr;

std::string contentOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return "<no stat>";
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return "<no read>";
    return bytes;
}

std::string targetNow() {
    return std::filesystem::exists(flushLog->target) ? readFile(flushLog->target) : "<none>";
}

int recordFileData(int fd) {
    flushLog->events.push_back("data of \"" + contentOf(fd) + "\", target \"" + targetNow() + "\"");
    if (flushLog->failFileDataWith == 0) return 0;
    errno = flushLog->failFileDataWith;
    return -1;
}

int recordFolder(int fd) {
    struct stat info {};
    bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    flushLog->events.push_back(std::string(folder ? "folder" : "not a folder") + ", target \"" + targetNow() + "\"");
    int error = 0;
    if (!flushLog->failFolderWith.empty()) {
        error = flushLog->failFolderWith.front();
        flushLog->failFolderWith.erase(flushLog->failFolderWith.begin());
    }
    if (error == 0) return 0;
    errno = error;
    return -1;
}

// Puts the recording flushes in for the test's scope.
class RecordedFlushes {
public:
    explicit RecordedFlushes(FlushLog& log) {
        flushLog = &log;
        previous_ = FileIO::replaceDiskFlushes({recordFileData, recordFolder});
    }
    ~RecordedFlushes() {
        FileIO::replaceDiskFlushes(previous_);
        flushLog = nullptr;
    }

private:
    FileIO::DiskFlushes previous_{};
};

// The new bytes reach the disk before the rename can show them, and the
// rename reaches it before the write says it is done.
TEST(FileIODurability, TheDataIsFlushedBeforeTheRenameAndTheFolderAfterIt) {
    TempDir dir;
    FlushLog log{.target = dir / "notes.md"};
    RecordedFlushes recorded(log);

    ASSERT_TRUE(FileIO::writeFileAtomically(log.target, "new file"));
    ASSERT_TRUE(FileIO::writeFileAtomically(log.target, "second"));
    EXPECT_EQ(log.events, (std::vector<std::string>{
                              "data of \"new file\", target \"<none>\"",
                              "folder, target \"new file\"",
                              "data of \"second\", target \"new file\"",
                              "folder, target \"second\"",
                          }));
}

TEST(FileIODurability, AFailedFlushIsAFailedWrite) {
    struct Case {
        const char* name;
        int fileDataError;
        std::vector<int> folderErrors;
        bool written;           // the write reports success
        const char* onTheDisk;  // the target afterwards
    } cases[] = {
        {"data flush fails", EIO, {}, false, "old"},
        {"folder flush fails", 0, {EIO}, false, "new"},
        {"folder flush interrupted, then done", 0, {EINTR, 0}, true, "new"},
        // Some file systems cannot flush a folder at all: the rename is as durable as it gets there.
        {"folder flush unsupported", 0, {EINVAL}, true, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FlushLog log{.target = dir / "notes.md"};
        ASSERT_TRUE(FileIO::writeFileAtomically(log.target, "old"));
        RecordedFlushes recorded(log);
        log.failFileDataWith = c.fileDataError;
        log.failFolderWith = c.folderErrors;

        auto result = FileIO::writeFileAtomically(log.target, "new");
        EXPECT_EQ(result.has_value(), c.written);
        EXPECT_EQ(readFile(log.target), c.onTheDisk);
        EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"notes.md"});
        EXPECT_TRUE(log.failFolderWith.empty()) << "a folder flush was not retried";
    }
}

// The data files' store passes a failed flush on, so the change is not confirmed.
TEST(FileIODurability, AStoreSaveWhoseFolderFlushFailsReportsTheError) {
    TempDir dir;
    JSONFileStore store(dir.path());
    FlushLog log{.target = dir / "notes.md", .failFolderWith = {EIO}};
    RecordedFlushes recorded(log);
    auto saved = store.saveText("text", "notes.md");
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find("Input/output error"), std::string::npos) << saved.error();
}

}  // namespace
}  // namespace brimlet
