#pragma once

#include <QTimer>
#include <QWidget>
#include <string_view>
#include <vector>

#include "core/storage/Signal.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace brimlet {

class BookmarkRow;
class BookmarkStore;
class PillButton;
class Preferences;
class ScreenshotTile;
class ScreenshotWatcher;
class TrayStore;

enum class SavedPaneMode { bookmarks, screenshots };

// The Saved tab: a switch between the saved links and the recent
// screenshots (each with its count), and the chosen one's content. The mode
// is kept in the standard defaults under "saved.mode". Built from the
// services alone; it starts nothing.
class SavedPane : public QWidget {
    Q_OBJECT
public:
    static constexpr std::string_view modeKey = "saved.mode";

    SavedPane(BookmarkStore& bookmarks, ScreenshotWatcher& screenshots, Preferences& prefs, TrayStore* tray,
              QWidget* parent = nullptr);
    ~SavedPane() override;

    SavedPaneMode mode() const { return mode_; }
    void setMode(SavedPaneMode mode);
    // The stored mode: "screenshots", else bookmarks.
    static SavedPaneMode storedMode(const Preferences& prefs);

    // What the views show, for tests.
    std::vector<BookmarkRow*> bookmarkRows() const;
    std::vector<ScreenshotTile*> screenshotTiles() const;
    // The count badge beside a mode's title; "" when there is none.
    QString countText(SavedPaneMode mode) const;
    // The header's right side in bookmark mode ("" when none).
    QString hintText() const;
    bool isUseShortcutShown() const;
    bool isEmptyStateShown() const;
    QString emptyMessage() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildBookmarks();
    void rebuildScreenshots();
    void updateHeader();

    BookmarkStore& bookmarks_;
    ScreenshotWatcher& screenshots_;
    Preferences& prefs_;
    TrayStore* tray_;
    SavedPaneMode mode_;

    std::vector<QWidget*> modeButtons_;
    PillButton* openFolder_ = nullptr;
    QLabel* hint_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    // Bookmarks: the rows, or the empty state.
    QStackedWidget* bookmarkPage_ = nullptr;
    QWidget* bookmarkRows_ = nullptr;
    QVBoxLayout* bookmarkColumn_ = nullptr;
    QWidget* bookmarkEmpty_ = nullptr;
    // Screenshots: the strip, or the empty state.
    QStackedWidget* screenshotPage_ = nullptr;
    QScrollArea* screenshotStrip_ = nullptr;
    QWidget* screenshotTiles_ = nullptr;
    QHBoxLayout* screenshotRow_ = nullptr;
    Subscription hotkeySubscription_;
    QTimer labelTimer_;
};

}  // namespace brimlet
