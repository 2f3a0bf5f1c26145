#pragma once

#include <QWidget>
#include <functional>

#include "core/items/ClipboardEntry.h"

class QLabel;

namespace brimlet {

class BrimletIconButton;
class ClipboardMonitor;
class ClipboardRowLine;

// One entry of the Clipboard tab: a thumbnail, the preview and where and
// when it was copied; pin and delete buttons while hovered; a click uses it.
class ClipboardRow : public QWidget {
    Q_OBJECT
public:
    ClipboardRow(const ClipboardEntry& entry, bool selected, std::function<void()> action, ClipboardMonitor& clipboard,
                 QWidget* parent = nullptr);

    const ClipboardEntry& entry() const { return entry_; }
    // Shows another entry: rows are reused as the list changes.
    void setEntry(const ClipboardEntry& entry, bool selected);
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QColor fillColor() const;
    // The thumbnail drawn for an entry, 30 points square.
    static QPixmap thumbnail(const ClipboardEntry& entry, ClipboardMonitor& clipboard, qreal devicePixelRatio);
    // The context menu's entries, in order ("" is a divider).
    QStringList menuTitles() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void updateHover();

    ClipboardEntry entry_;
    bool selected_;
    bool hovering_ = false;
    std::function<void()> action_;
    ClipboardMonitor& clipboard_;
    QLabel* thumb_ = nullptr;
    ClipboardRowLine* preview_ = nullptr;
    ClipboardRowLine* meta_ = nullptr;
    QLabel* pinMark_ = nullptr;
    BrimletIconButton* pinButton_ = nullptr;
    BrimletIconButton* deleteButton_ = nullptr;
};

}  // namespace brimlet
