/*
 * Holds one clipboard state that each change replaces whole. clear(), the write methods and copy()
 * go through set(), which swaps in contents and source and raises the count, so a reader polling
 * changeCount() notices even a copy of equal data. Only copy() calls onChange; the application's
 * own writes show in the count alone.
 */
#pragma once

#include <map>

#include "platform/Pasteboard.h"

namespace brimlet::test {

// A clipboard in memory: tests set what another application copied with
// copy(), and read back what the application wrote.
class FakePasteboard final : public Pasteboard {
public:
    struct Contents {
        std::vector<std::string> types;
        std::vector<std::string> files;
        std::optional<std::string> text;
        std::optional<std::string> image;
    };

    int64_t changeCount() const override {
        ++countReads;
        return count;
    }
    std::optional<PasteboardSource> changeSource() const override { return source; }
    std::vector<std::string> types() const override {
        ++contentReads;
        return contents.types;
    }
    std::vector<std::string> filePaths() const override { return contents.files; }
    std::optional<std::string> string() const override { return contents.text; }
    std::optional<std::string> imageData() const override { return contents.image; }

    // Clearing is a change too: a count of 4 becomes 5, and the source is empty afterwards.
    void clear() override { set({}, std::nullopt); }
    void writeFiles(const std::vector<std::string>& paths) override {
        set({{"text/uri-list"}, paths, std::nullopt, std::nullopt}, std::nullopt);
    }
    void writePNG(const std::string& png) override { set({{"image/png"}, {}, std::nullopt, png}, std::nullopt); }
    void writeString(const std::string& text) override { set({{"text/plain"}, {}, text, std::nullopt}, std::nullopt); }

    // Another application copies.
    void copy(Contents c, std::optional<PasteboardSource> from = std::nullopt) {
        set(std::move(c), std::move(from));
        if (onChange) onChange();
    }

    Contents contents;
    std::optional<PasteboardSource> source;
    int64_t count = 0;
    // Mutable so that the const readers can count their calls. `contentReads` rises in types()
    // only; reading files, text or image leaves it alone.
    mutable int countReads = 0;
    mutable int contentReads = 0;

private:
    void set(Contents c, std::optional<PasteboardSource> from) {
        contents = std::move(c);
        source = std::move(from);
        ++count;
    }
};

}  // namespace brimlet::test
