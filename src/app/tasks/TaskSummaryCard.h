#pragma once

#include <QWidget>

class QVariantAnimation;

namespace brimlet {

class PillButton;
class Preferences;
class TaskStore;

// Today's progress beside the Today list: a ring around done/total, how
// many are left, how many wait in the Inbox, and "Clear Done" while any
// task of the list is done. In a card too short for all of it the ring
// gives way first, then the Inbox line (the mode picker counts the Inbox
// too), so nothing ever overlaps.
class TaskSummaryCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 132;

    TaskSummaryCard(TaskStore& store, Preferences& prefs, QWidget* parent = nullptr);

    // Reads the store again (the pane calls it on each published list).
    void refresh();

    int done() const { return done_; }
    int total() const { return total_; }
    double progress() const { return total_ > 0 ? double(done_) / total_ : 0; }
    // The ring's fill as drawn now: it springs to progress() when the done count changes.
    double shownProgress() const { return shownProgress_; }
    void finishAnimation();
    QString statusText() const;
    // "4 in Inbox", or empty when the Inbox label is absent.
    QString inboxText() const;
    bool showsClearDone() const;
    PillButton* clearDoneButton() const { return clear_; }
    // Where the parts stand now, for tests and pictures: the ring, the status
    // line and the Inbox line (empty when not shown).
    QRectF ringRect() const { return ringRect_; }
    QRectF statusRect() const { return statusRect_; }
    QRectF inboxRect() const { return inboxRect_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    TaskStore& store_;
    Preferences& prefs_;
    int done_ = 0;
    int total_ = 0;
    double shownProgress_ = 0;
    QVariantAnimation* ringAnimation_;
    QString status_;
    QString inbox_;
    bool showsInbox_ = false;
    bool showsClear_ = false;
    QRectF ringRect_;
    QRectF statusRect_;
    QRectF inboxRect_;
    PillButton* clear_;
};

}  // namespace brimlet
