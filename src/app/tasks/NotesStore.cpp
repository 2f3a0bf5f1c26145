#include "app/tasks/NotesStore.h"

#include <QPointer>
#include <algorithm>

#include "core/storage/BrimletDateCoding.h"
#include "core/storage/FileIO.h"
#include "core/text/Text.h"
#include "platform/SystemLog.h"

namespace brimlet {

NotesStore::NotesStore(const BrimletDataStore& store, QObject* parent)
    : QObject(parent), store_(store), saveDebouncer_(this) {
    text_ = store_.loadNotes();
    base_ = text_;
}

void NotesStore::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    Q_EMIT textChanged();
    if (isReloading_) return;
    // The pause after the last key, but never later than the longest delay
    // after the first unsaved one: a crash mid-typing loses two seconds at most.
    auto now = std::chrono::steady_clock::now();
    if (!unsavedSince_) unsavedSince_ = now;
    double waited = std::chrono::duration<double>(now - *unsavedSince_).count();
    double delay = std::clamp(longestDelay - waited, 0.0, saveDelay);
    QPointer<NotesStore> self(this);
    saveDebouncer_.schedule(delay, [self] {
        if (self) self->saveNow();
    });
}

void NotesStore::adopt(std::string text) {
    isReloading_ = true;
    setText(std::move(text));
    isReloading_ = false;
}

std::optional<std::string> NotesStore::withAppend(const std::string& disk) const {
    if (disk.size() <= base_.size() || disk.compare(0, base_.size(), base_) != 0) return std::nullopt;
    std::string_view added = std::string_view(disk).substr(base_.size());
    std::string joined = text_;
    // The writer began its text on a line of its own after the base; it
    // stays on one after the line the user is typing, never joined to it.
    if (!joined.empty() && joined.back() != '\n' && added.front() != '\n') joined.push_back('\n');
    joined.append(added);
    return joined;
}

void NotesStore::keepConflict(const std::string& disk) {
    auto path = store_.files().url(std::string(BrimletFile::notes) + ".conflict-" + FileIO::compactStamp(Date::now()));
    (void)FileIO::writeFileAtomically(path, disk, 0600);
}

void NotesStore::saveNow() {
    saveDebouncer_.cancel();
    // Under the file's lock, from the file as it is now: an append another
    // process made since our last read joins the text instead of being lost.
    auto saved = store_.changeNotes([this](std::string& disk) {
        if (disk != base_ && disk != text_) {
            if (auto merged = withAppend(disk))
                adopt(std::move(*merged));
            else
                keepConflict(disk);
        }
        if (disk == text_) return false;
        disk = text_;
        return true;
    });
    if (!saved) {
        // Never written without the lock, which could overwrite another
        // writer's append: the text stays here and the save is tried again.
        SystemLog::write("BrimletBrimlet: the notepad was not saved: " + saved.error());
        setSaveProblem(saved.error());
        QPointer<NotesStore> self(this);
        saveDebouncer_.schedule(retryDelay, [self] {
            if (self) self->saveNow();
        });
        return;
    }
    base_ = text_;
    unsavedSince_.reset();
    setSaveProblem({});
}

void NotesStore::setSaveProblem(std::string problem) {
    if (problem == saveProblem_) return;
    saveProblem_ = std::move(problem);
    Q_EMIT saveProblemChanged();
}

void NotesStore::saveBeforeQuit() {
    saveNow();
    if (saveProblem_.empty()) return;
    saveDebouncer_.cancel();
    auto path = store_.files().url(std::string(BrimletFile::notes) + ".unsaved-" + FileIO::compactStamp(Date::now()));
    auto written = FileIO::writeFileAtomically(path, text_, 0600);
    SystemLog::write(written ? "BrimletBrimlet: the unsaved notepad was written to " + path.string()
                             : "BrimletBrimlet: the unsaved notepad is lost: " + written.error());
}

void NotesStore::reloadFromDisk() {
    std::string disk = store_.loadNotes();
    if (disk == text_) {
        base_ = disk;
        return;
    }
    if (text_ == base_) {  // no typing pending: the file's text replaces ours
        base_ = disk;
        adopt(std::move(disk));
        return;
    }
    // Typing pending: an append joins it, and the pending save writes both;
    // anything else is settled by that save.
    if (auto merged = withAppend(disk)) {
        base_ = disk;
        adopt(std::move(*merged));
    }
}

int NotesStore::wordCount() const {
    return wordCount(text_);
}

int NotesStore::wordCount(std::string_view text) {
    int count = 0;
    bool inWord = false;
    for (char16_t unit : Text::toUTF16(text)) {
        // Every whitespace and line-break character of the notepad is in the BMP.
        bool space = Text::isWhitespace(unit);
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

}  // namespace brimlet
