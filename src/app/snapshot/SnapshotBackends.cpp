#include "app/snapshot/SnapshotBackends.h"

#include "platform/Platform.h"

namespace brimlet::SnapshotBackends {

namespace {

class NoCamera final : public CameraSource {
public:
    // Access is granted but start() fails, so a caller gets past the permission check and then
    // finds no running camera.
    Access access() override { return Access::authorized; }
    bool start() override { return false; }
    void stop() override {}
};

class NoMediaPlayers final : public MediaPlayers {
public:
    // The reply runs inside the call, before fetch() returns, so a caller must have its own state
    // ready first.
    void fetch(std::optional<std::vector<std::string>>, Reply reply) override { reply({}); }
    void command(const std::string&, Command) override {}
    void setPosition(const std::string&, const std::string&, double) override {}
    void raise(const std::string&, const std::string&) override {}
    bool isInstalled(const std::string&) override { return false; }
    void launch(const std::string&) override {}
    void setChangeHandler(std::function<void()>) override {}
};

class NoPowerSources final : public PowerSources {
public:
    void read(Reply reply) override { reply(std::nullopt); }
    void setChangeHandler(std::function<void()>) override {}
};

class NoPowerAssertions final : public PowerAssertions {
public:
    // Replying with no value means no hold was obtained, so release() has nothing to undo.
    void acquire(Kind, const std::string&, Reply reply) override { reply(std::nullopt); }
    void release(Hold) override {}
    void setWakeHandler(std::function<void()>) override {}
};

// Pages can be read, but no browser is ever in front: nothing of the
// user's desktop is reached.
class NoFrontBrowser final : public BrowserPageReader {
public:
    // No reason means that reading counts as available; it is the missing front application that
    // leaves nothing to read.
    std::optional<std::string> unavailableReason() const override { return std::nullopt; }
    std::optional<FrontApplication> frontmostApplication() override { return std::nullopt; }
    BrowserPage::Result read(const FrontApplication&) override { return BrowserPage::Result::noPage(); }
};

// A pasteboard of the process's own: writes stay here.
class PrivatePasteboard final : public Pasteboard {
public:
    // Clearing and each write raise the count by one, so code that compares counts notices a
    // change: a clear() and then a writeString() take it from 0 to 2. The content itself is not
    // kept, and the readers go on answering empty.
    int64_t changeCount() const override { return count_; }
    std::optional<PasteboardSource> changeSource() const override { return std::nullopt; }
    std::vector<std::string> types() const override { return {}; }
    std::vector<std::string> filePaths() const override { return {}; }
    std::optional<std::string> string() const override { return std::nullopt; }
    std::optional<std::string> imageData() const override { return std::nullopt; }
    void clear() override { ++count_; }
    void writeFiles(const std::vector<std::string>&) override { ++count_; }
    void writePNG(const std::string&) override { ++count_; }
    void writeString(const std::string&) override { ++count_; }

private:
    int64_t count_ = 0;
};

}  // namespace

// Each setter takes ownership of a new object, so nothing here needs to outlive the call.
void install() {
    Platform::setCamera(std::make_unique<NoCamera>());
    Platform::setMediaPlayers(std::make_unique<NoMediaPlayers>());
    Platform::setPowerSources(std::make_unique<NoPowerSources>());
    Platform::setPowerAssertions(std::make_unique<NoPowerAssertions>());
    Platform::setPasteboard(std::make_unique<PrivatePasteboard>());
    Platform::setBrowserPages(std::make_unique<NoFrontBrowser>());
}

}  // namespace brimlet::SnapshotBackends
