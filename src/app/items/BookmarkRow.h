#pragma once

#include <QColor>

#include "app/kit/DraggableTile.h"
#include "core/items/Bookmark.h"

class QLabel;

namespace brimlet {

class BookmarkStore;
class BrimletIconButton;

// One saved link: the host's letter on its colour, the title, the host and
// when it was saved; copy and delete buttons while hovered. A click opens
// the link, a drag carries it, the context menu opens, copies or deletes.
class BookmarkRow : public DraggableTile {
    Q_OBJECT
public:
    BookmarkRow(const Bookmark& bookmark, BookmarkStore& bookmarks, QWidget* parent = nullptr);

    // The avatar's colour of a host: the same host always gets the same one.
    static QColor color(const std::string& host);
    // The avatar's letter: the host's first character, upper-cased.
    static QString letter(const std::string& host);

    const Bookmark& bookmark() const { return bookmark_; }
    bool buttonsVisible() const;
    // The context menu's entries, in order ("" is a divider).
    static QStringList menuTitles();

protected:
    QMimeData* dragPayload() override;
    void hoverChanged(bool hovering) override;
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void showButtons(bool shown);

    Bookmark bookmark_;
    BookmarkStore& bookmarks_;
    BrimletIconButton* copyButton_ = nullptr;
    BrimletIconButton* deleteButton_ = nullptr;
};

}  // namespace brimlet
