#pragma once

#include <QObject>
#include <chrono>
#include <optional>
#include <string>

#include "app/kit/Debouncer.h"
#include "core/storage/BrimletDataStore.h"

namespace brimlet {

// The notepad: the text of notes.md, saved 0.6 s after the last edit (and
// at least every 2 s while typing goes on) and at once on saveNow(). The MCP server appends to the same file, so the store
// keeps the text it last read or wrote as the base: a reload adopts the file
// only while the editor still equals the base; an append made meanwhile is
// added to the user's text; when both sides changed otherwise, the user's
// text wins and the file's version is kept beside it as
// "notes.md.conflict-<UTC time>". The text is stored exactly as typed, and
// only under the file's lock: a save that cannot have it is tried again.
class NotesStore final : public QObject {
    Q_OBJECT
public:
    static constexpr double saveDelay = 0.6;
    // The longest typing keeps a change from the disk.
    static constexpr double longestDelay = 2;
    // After a save that failed (the file's lock not had in time, a full disk).
    static constexpr double retryDelay = 2;

    explicit NotesStore(const BrimletDataStore& store, QObject* parent = nullptr);

    const std::string& text() const { return text_; }
    // An edit: publishes it and, when it changed the text, schedules the save.
    void setText(std::string text);
    void saveNow();
    // At quit: saves, else writes the text beside notes.md
    // ("notes.md.unsaved-<UTC time>") so it is not lost.
    void saveBeforeQuit();
    // Why the last save failed; "" once a save succeeded.
    const std::string& saveProblem() const { return saveProblem_; }
    // Reads notes.md again after another process changed it.
    void reloadFromDisk();

    bool isReloading() const { return isReloading_; }
    bool hasPendingSave() const { return saveDebouncer_.isPending(); }
    // Runs of characters between whitespace and line breaks.
    int wordCount() const;
    static int wordCount(std::string_view text);

Q_SIGNALS:
    void textChanged();
    void saveProblemChanged();

private:
    // The user's text with what the file gained since the base, when the file
    // only grew at its end (an append); nothing otherwise.
    std::optional<std::string> withAppend(const std::string& disk) const;
    void adopt(std::string text);
    void keepConflict(const std::string& disk);
    void setSaveProblem(std::string problem);

    BrimletDataStore store_;
    std::string text_;
    std::string base_;  // notes.md as last read or written here
    Debouncer saveDebouncer_;
    bool isReloading_ = false;
    std::string saveProblem_;
    // When the oldest edit not yet saved was made.
    std::optional<std::chrono::steady_clock::time_point> unsavedSince_;
};

}  // namespace brimlet
