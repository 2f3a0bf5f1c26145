#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/items/ClipboardEntry.h"
#include "core/items/ClipboardSearchIndex.h"
#include "core/storage/Signal.h"

class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace brimlet {

class BrimletViewModel;
class ClipboardMonitor;
class ClipboardRow;
class PillButton;
class Preferences;

// The Clipboard tab: search, kind chips and the history, driven by the
// keyboard (arrows, return, typing to search) as much as by the pointer.
// Picking an entry copies it back, closes the panel and pastes when asked.
class ClipboardPane : public QWidget {
    Q_OBJECT
public:
    enum class State { off, empty, noMatches, list };

    ClipboardPane(BrimletViewModel& vm, ClipboardMonitor& clipboard, Preferences& prefs, QWidget* parent = nullptr);

    // The entries listed, in display order; they point into the monitor's
    // history and hold until it next changes.
    const std::vector<const ClipboardEntry*>& filtered() const { return filtered_; }
    const std::optional<std::string>& selection() const { return selection_; }
    const QString& query() const { return query_; }
    State state() const { return state_; }
    std::vector<ClipboardRow*> rows() const;

    void setQuery(const QString& query);
    void setFilter(std::optional<ClipboardKind> kind);
    void moveSelection(int step);
    void use(const ClipboardEntry& entry);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Handles a key as the pane does; whether it was taken.
    bool handleKey(QKeyEvent* event);
    // `redraw` draws every row again (their times move on between openings);
    // otherwise rows showing the same entry are left as they are.
    void refresh(bool resetSelection, bool redraw = false);
    void rebuildRows(bool redraw);
    // Builds the rows of `filtered_` up to `count` (the list is built lazily,
    // a screenful at a time, as it scrolls).
    void buildRows(size_t count);
    void scrollToSelection();

    BrimletViewModel& vm_;
    ClipboardMonitor& clipboard_;
    Preferences& prefs_;
    QString query_;
    std::optional<ClipboardKind> filter_;
    std::optional<std::string> selection_;
    std::vector<const ClipboardEntry*> filtered_;
    bool historyChanged_ = false;  // since filtered_ was taken
    ClipboardSearchIndex index_;
    State state_ = State::empty;
    std::optional<State> shownEmpty_;  // which empty view emptyHolder_ holds

    QLineEdit* search_ = nullptr;
    QToolButton* clearQuery_ = nullptr;
    std::vector<std::pair<std::optional<ClipboardKind>, PillButton*>> chips_;
    QStackedWidget* stack_ = nullptr;
    QWidget* offView_ = nullptr;
    QWidget* emptyHolder_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* listHost_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    size_t built_ = 0;
    Subscription enabledSubscription_;
    Subscription openedSubscription_;
};

}  // namespace brimlet
