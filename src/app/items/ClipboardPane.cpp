/*
 * Shows the clipboard history as a searchable list that is driven from the keyboard. The query,
 * the kind filter, history changes and the opening of the panel all lead to refresh, which
 * searches, orders and selects, then picks one of three stacked views: off, empty or list. Rows
 * are widgets built in batches and reused, so built_ tells how much of filtered_ has a row.
 * filtered_ holds pointers, not copies, and must be refreshed whenever the history changes. The
 * selection is kept as an entry id, so it survives reordering.
 */
#include "app/items/ClipboardPane.h"

#include <unordered_map>

#include <algorithm>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/items/ClipboardMonitor.h"
#include "app/items/ClipboardRow.h"
#include "app/kit/AccessibilityPermission.h"
#include "app/kit/EmptyPaneView.h"
#include "app/kit/PanelMenuStyle.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "core/items/ClipboardHistoryLogic.h"
#include "core/panel/BrimletViewModel.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {

// The same entry as listed: its content never changes without its hash, so
// a long text is not compared character by character.
bool sameEntry(const ClipboardEntry& a, const ClipboardEntry& b) {
    return a.id == b.id && a.contentHash == b.contentHash && a.isPinned == b.isPinned && a.copiedAt == b.copiedAt &&
           a.kind == b.kind && a.sourceAppName == b.sourceAppName && a.sourceBundleID == b.sourceBundleID &&
           a.imageFileName == b.imageFileName;
}

// Rows built at a time: a screenful and some.
constexpr size_t kRowBatch = 10;

// The search field's rounded card.
class SearchCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PanelStyle::drawCard(p, QRectF(rect()), 8);
    }
};

QLabel* symbolLabel(std::string_view symbol, double size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(Symbols::text(symbol), parent);
    label->setFont(Symbols::font(size));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

QString css(const QColor& c) {
    return c.name(QColor::HexArgb);
}

}  // namespace

ClipboardPane::ClipboardPane(BrimletViewModel& vm, ClipboardMonitor& clipboard, Preferences& prefs, QWidget* parent)
    : QWidget(parent), vm_(vm), clipboard_(clipboard), prefs_(prefs) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* card = new SearchCard(this);
    card->setMinimumWidth(200);
    card->setMaximumWidth(230);
    auto* searchRow = new QHBoxLayout(card);
    searchRow->setContentsMargins(8, 5, 8, 5);
    searchRow->setSpacing(6);
    searchRow->addWidget(symbolLabel("magnifyingglass", 13, Theme::tertiary(), card));
    search_ = new QLineEdit(card);
    search_->setFrame(false);
    search_->setPlaceholderText(QStringLiteral("Search, or just start typing"));
    search_->setFont(PanelStyle::font(12));
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none; }"));
    QPalette palette = search_->palette();
    palette.setColor(QPalette::PlaceholderText, Theme::tertiary());
    search_->setPalette(palette);
    // Arrow keys and return would otherwise stay in the field while it has the focus; eventFilter
    // hands them to the list.
    search_->installEventFilter(this);
    // textEdited fires for the user's edits only, so the setText call in setQuery does not come
    // back here.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { setQuery(text); });
    searchRow->addWidget(search_, 1);
    clearQuery_ = new QToolButton(card);
    clearQuery_->setText(Symbols::text("xmark.circle.fill"));
    clearQuery_->setFont(Symbols::font(13));
    clearQuery_->setAutoRaise(true);
    clearQuery_->setCursor(Qt::ArrowCursor);
    clearQuery_->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; }")
                                   .arg(css(Theme::tertiary())));
    clearQuery_->setVisible(false);
    connect(clearQuery_, &QToolButton::clicked, this, [this] { setQuery(QString()); });
    searchRow->addWidget(clearQuery_);
    header->addWidget(card);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(3);
    // No kind means no filter, which is how "All" is expressed. The chips are kept with their
    // kinds so that refresh can highlight the matching one.
    const std::pair<const char*, std::optional<ClipboardKind>> chipKinds[] = {{"All", std::nullopt},
                                                                              {"Text", ClipboardKind::text},
                                                                              {"Links", ClipboardKind::url},
                                                                              {"Images", ClipboardKind::image},
                                                                              {"Files", ClipboardKind::files}};
    for (const auto& [title, kind] : chipKinds) {
        auto* chip = new PillButton(QString::fromLatin1(title), this);
        chip->setTint(Qt::white);
        // A click on a chip leaves the keyboard focus where it was, so typing goes on narrowing
        // the list.
        chip->setFocusPolicy(Qt::NoFocus);
        std::optional<ClipboardKind> k = kind;
        connect(chip, &QAbstractButton::clicked, this, [this, k] { setFilter(k); });
        chips->addWidget(chip);
        chips_.emplace_back(kind, chip);
    }
    header->addLayout(chips);
    header->addStretch(1);

    auto* clearMenu = new QToolButton(this);
    clearMenu->setText(Symbols::text("trash"));
    clearMenu->setFont(Symbols::font(14));
    clearMenu->setToolTip(QStringLiteral("Clear history"));
    clearMenu->setPopupMode(QToolButton::InstantPopup);
    clearMenu->setFocusPolicy(Qt::NoFocus);
    clearMenu->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; }"
                                            "QToolButton::menu-indicator { image: none; width: 0; }")
                                 .arg(css(Theme::white(0.8))));
    auto* menu = new QMenu(clearMenu);
    PanelMenuStyle::apply(*menu);
    // The argument is keepPinned: true spares the pinned entries, false removes them too.
    menu->addAction(QStringLiteral("Clear Unpinned"), this, [this] { clipboard_.clear(true); });
    menu->addAction(QStringLiteral("Clear Everything"), this, [this] { clipboard_.clear(false); });
    clearMenu->setMenu(menu);
    header->addWidget(clearMenu);
    column->addLayout(header);

    stack_ = new QStackedWidget(this);
    offView_ = new QWidget(stack_);
    auto* offColumn = new QVBoxLayout(offView_);
    offColumn->setSpacing(8);
    offColumn->addWidget(
        new EmptyPaneView("doc.on.clipboard", QStringLiteral("Clipboard history is off"), std::nullopt, offView_), 1);
    auto* turnOn = new PillButton(QStringLiteral("Turn On"), offView_);
    turnOn->setTint(Qt::white);
    turnOn->setProminent(true);
    // Only the preference is set; the subscription below then refreshes the pane and replaces this
    // view.
    connect(turnOn, &QAbstractButton::clicked, this, [this] { prefs_.setClipboardEnabled(true); });
    offColumn->addWidget(turnOn, 0, Qt::AlignHCenter);
    offColumn->addSpacing(6);
    stack_->addWidget(offView_);

    // Starts empty; refresh fills it with the view for an empty history or for a search without
    // matches.
    emptyHolder_ = new QWidget(stack_);
    new QVBoxLayout(emptyHolder_);
    emptyHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(emptyHolder_);

    scroll_ = new QScrollArea(stack_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    listHost_ = new QWidget;
    listHost_->setAutoFillBackground(false);
    list_ = new QVBoxLayout(listHost_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(2);
    scroll_->setWidget(listHost_);
    // Near the end of what is built, the next rows are built.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Building starts one viewport height before the end. With a maximum of 900 and a viewport
        // 300 high, scrolling to 600 or beyond adds up to ten rows, which raises the maximum
        // again.
        if (value >= scroll_->verticalScrollBar()->maximum() - scroll_->viewport()->height())
            buildRows(built_ + kRowBatch);
    });
    listHost_->setAutoFillBackground(false);  // setWidget turned it on
    stack_->addWidget(scroll_);
    column->addWidget(stack_, 1);

    connect(&clipboard_, &ClipboardMonitor::entriesChanged, this, [this] {
        // Comparing pointers alone cannot reveal a changed history, because an entry can change in
        // place or a new one can take an old address. The flag makes refresh treat the list as
        // new.
        historyChanged_ = true;
        refresh(false);
    });
    QPointer<ClipboardPane> self(this);
    // The signal fires before the value is stored.
    enabledSubscription_ = prefs_.clipboardEnabledChanged().subscribe([self](const bool&) {
        QTimer::singleShot(0, self, [self] {
            if (self) self->refresh(false);
        });
    });
    // Each opening of the panel shows the tab afresh.
    openedSubscription_ = vm_.statusChanged().subscribe([self](const BrimletViewModel::Status& status) {
        // Other status changes, and an opening on another tab, are ignored. Redrawing gives every
        // kept row its entry again, even if the entry is the same.
        if (!self || status != BrimletViewModel::Status::open || self->vm_.tab() != BrimletTab::clipboard) return;
        self->refresh(true, true);
        self->setFocus(Qt::OtherFocusReason);
    });
    refresh(true);
}

// Returns the rows in layout order, which is the order of filtered_ once a rebuild is done. The
// closing stretch has no widget and is skipped.
std::vector<ClipboardRow*> ClipboardPane::rows() const {
    std::vector<ClipboardRow*> out;
    for (int i = 0; i < list_->count(); ++i)
        if (auto* row = qobject_cast<ClipboardRow*>(list_->itemAt(i)->widget())) out.push_back(row);
    return out;
}

void ClipboardPane::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    // When the text came from the field itself it already matches. Setting it again would move the
    // cursor to the end in the middle of an edit.
    if (search_->text() != query) search_->setText(query);
    clearQuery_->setVisible(!query_.isEmpty());
    refresh(true);
}

void ClipboardPane::setFilter(std::optional<ClipboardKind> kind) {
    if (filter_ == kind) return;
    filter_ = kind;
    refresh(true);
}

// Brings everything shown in line with the query, the filter, the history and the preference.
// resetSelection selects the first entry even if the old selection is still listed; redraw forces
// rows to be filled again even if nothing in the list changed.
void ClipboardPane::refresh(bool resetSelection, bool redraw) {
    for (auto& [kind, chip] : chips_) chip->setProminent(kind == filter_);
    // Each entry's folded text is kept between keystrokes; pinned entries first.
    std::vector<const ClipboardEntry*> found = index_.search(query_.toStdString(), clipboard_.entries(), filter_);
    if (query_.isEmpty()) index_.prepare(clipboard_.entries());  // new copies are folded before anyone types
    // The order within each group is kept: a, B, c, D with B and D pinned becomes B, D, a, c.
    std::stable_partition(found.begin(), found.end(), [](const ClipboardEntry* e) { return e->isPinned; });
    // The entries are not copied: a history of long texts is not copied for
    // a keystroke or a new copy. Until the history changes, the same
    // entries are the same list.
    bool sameList = !historyChanged_ && found == filtered_;
    historyChanged_ = false;
    filtered_ = std::move(found);
    // A selected entry that was removed or filtered out cannot stay selected, so the first entry
    // takes over, or none when the list is empty.
    bool selectionGone = true;
    for (const ClipboardEntry* e : filtered_)
        if (e->id == selection_) selectionGone = false;
    if (resetSelection || selectionGone)
        selection_ = filtered_.empty() ? std::nullopt : std::optional<std::string>(filtered_.front()->id);

    // Being switched off wins over everything else, so entries still held are not shown. An empty
    // list counts as "no matches" only when there is a query; a kind filter alone that finds
    // nothing shows the empty history view.
    if (!prefs_.clipboardEnabled())
        state_ = State::off;
    else if (filtered_.empty())
        state_ = query_.isEmpty() ? State::empty : State::noMatches;
    else
        state_ = State::list;

    switch (state_) {
        case State::off:
            stack_->setCurrentWidget(offView_);
            break;
        case State::empty:
        case State::noMatches: {
            QLayout* layout = emptyHolder_->layout();
            // Each further keystroke without a match keeps the view it shows.
            if (shownEmpty_ == state_ && layout->count() > 0) {
                stack_->setCurrentWidget(emptyHolder_);
                break;
            }
            shownEmpty_ = state_;
            // takeAt hands over the layout item, and deleting the item does not delete its widget,
            // so both are deleted.
            while (QLayoutItem* item = layout->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            if (state_ == State::empty)
                layout->addWidget(new EmptyPaneView("doc.on.clipboard", QStringLiteral("Nothing copied yet"),
                                                    QStringLiteral("Copy something and it appears here. Passwords are "
                                                                   "skipped."),
                                                    emptyHolder_));
            else
                layout->addWidget(
                    new EmptyPaneView("doc.on.clipboard", QStringLiteral("No matches"), std::nullopt, emptyHolder_));
            stack_->setCurrentWidget(emptyHolder_);
            break;
        }
        case State::list:
            // The light path also needs the list to be the view on screen; coming back from
            // another view rebuilds the rows.
            if (sameList && !redraw && stack_->currentWidget() == scroll_) {
                // The same rows: only the selection may have moved.
                for (ClipboardRow* row : rows()) row->setSelected(row->entry().id == selection_);
                scrollToSelection();
            } else {
                rebuildRows(redraw);
            }
            stack_->setCurrentWidget(scroll_);
            break;
    }
}

// Fits the existing rows to filtered_ in steps: match rows to entries, refill the unmatched ones,
// delete the surplus, put the widgets in order, then build up to the first batch. redraw switches
// the matching off, so every kept row is filled anew.
void ClipboardPane::rebuildRows(bool redraw) {
    // The rows built so far are reused for the new list; the rest go.
    std::vector<ClipboardRow*> existing = rows();
    // Never more rows than exist or than there are entries. With 30 rows built and 12 entries
    // found, 12 are kept; with 4 found, the first line gives 10 and the next cuts it to 4.
    size_t keep = std::min(existing.size(), std::max(kRowBatch, std::min(built_, filtered_.size())));
    keep = std::min(keep, filtered_.size());
    // A row already showing a listed entry keeps it and moves to the entry's
    // place (a new copy moves rows down instead of redrawing every one).
    std::vector<ClipboardRow*> placed(keep, nullptr);
    // The keys are views into the ids of the listed entries, so the map is usable only while the
    // history stays unchanged, as it does within this method.
    std::unordered_map<std::string_view, size_t> wanted;
    for (size_t i = 0; i < keep; ++i) wanted.emplace(filtered_[i]->id, i);
    std::vector<ClipboardRow*> spare;
    for (ClipboardRow* row : existing) {
        // An id that matches is not enough: the row must also show the same pin, time and content,
        // or it is refilled.
        auto it = redraw ? wanted.end() : wanted.find(row->entry().id);
        if (it != wanted.end() && !placed[it->second] && sameEntry(row->entry(), *filtered_[it->second]))
            placed[it->second] = row;
        else
            spare.push_back(row);
    }
    std::reverse(spare.begin(), spare.end());  // taken from the back: the top rows first
    for (size_t i = 0; i < keep; ++i) {
        bool selected = filtered_[i]->id == selection_;
        if (placed[i]) {
            placed[i]->setSelected(selected);
            continue;
        }
        // There is always a spare here. keep is at most the number of existing rows, and each of
        // those is either placed or spare, so the spares cover all open places.
        placed[i] = spare.back();
        spare.pop_back();
        placed[i]->setEntry(*filtered_[i], selected);
    }
    for (ClipboardRow* row : spare) {
        list_->removeWidget(row);
        delete row;
    }
    // Going from left to right, the places before i are already right, so moving one widget to i
    // settles that place for good.
    for (size_t i = 0; i < keep; ++i)
        if (list_->indexOf(placed[i]) != int(i)) {
            list_->removeWidget(placed[i]);
            list_->insertWidget(int(i), placed[i]);
        }
    built_ = keep;
    // The counts are equal only while the layout has no stretch yet. After that, ten rows and the
    // stretch make 11 items against a built_ of 10, so no second one is added.
    if (list_->count() == int(built_)) list_->addStretch(1);
    buildRows(kRowBatch);
    scrollToSelection();
}

// count is the total wanted, not the number to add: buildRows(10) with ten rows built does
// nothing. A total beyond the list is cut to its length.
void ClipboardPane::buildRows(size_t count) {
    count = std::min(count, filtered_.size());
    for (; built_ < count; ++built_) {
        auto* row = new ClipboardRow(*filtered_[built_], filtered_[built_]->id == selection_, {}, clipboard_, listHost_);
        // The row can be given another entry if the history changes while use runs, so use gets a
        // copy. The entry is read at the click, which keeps the action right for a reused row.
        row->setAction([this, row] { use(ClipboardEntry(row->entry())); });
        list_->insertWidget(int(built_), row);  // before the closing stretch
    }
}

void ClipboardPane::moveSelection(int step) {
    if (filtered_.empty()) return;
    // With no selection the position starts at -1, so Down goes to 0 and Up, at -2, is clamped to
    // 0 as well. At either end the selection stays put instead of wrapping round.
    int position = -1;
    for (size_t i = 0; i < filtered_.size(); ++i)
        if (filtered_[i]->id == selection_) position = int(i);
    position = std::clamp(position + step, 0, int(filtered_.size()) - 1);
    selection_ = filtered_[size_t(position)]->id;
    // The selected entry needs a row before it can be marked. Moving to position 10 with ten rows
    // built asks for 20.
    if (size_t(position) >= built_) buildRows(size_t(position) + kRowBatch);
    for (ClipboardRow* row : rows()) row->setSelected(row->entry().id == selection_);
    scrollToSelection();
}

void ClipboardPane::scrollToSelection() {
    for (ClipboardRow* row : rows())
        if (row->entry().id == selection_) {
            QPointer<ClipboardRow> target(row);
            // New or moved rows have no final position until the layout has run, so scrolling
            // waits for the next turn of the event loop. The row may be deleted by then, hence the
            // guarded pointer. A margin of half the viewport brings the row near the middle.
            QTimer::singleShot(0, this, [this, target] {
                if (target) scroll_->ensureWidgetVisible(target, 0, scroll_->viewport()->height() / 2);
            });
        }
}

// The clipboard must hold the entry before the paste is sent, and the panel is closed first so
// that the paste can come after it. The timer belongs to the application, so the paste still
// happens if this pane is gone after the 250 ms.
void ClipboardPane::use(const ClipboardEntry& entry) {
    clipboard_.copy(entry);
    vm_.close();
    if (prefs_.clipboardPasteOnSelect() && AccessibilityPermission::isTrusted())
        QTimer::singleShot(250, qApp, [] { AccessibilityPermission::paste(); });
}

void ClipboardPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh(true, true);
    setFocus(Qt::OtherFocusReason);
}

// Tells whether the key was used. On false the caller passes the event on, which is how keys with
// no meaning here reach the parent widgets or the search field.
bool ClipboardPane::handleKey(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Down:
            moveSelection(1);
            return true;
        case Qt::Key_Up:
            moveSelection(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const ClipboardEntry* chosen = nullptr;
            for (const ClipboardEntry* e : filtered_)
                if (e->id == selection_) chosen = e;
            // Return still works when no listed entry carries the selected id: the first one is
            // used. An empty list leaves the key unhandled.
            if (!chosen && !filtered_.empty()) chosen = filtered_.front();
            if (!chosen) return false;
            use(ClipboardEntry(*chosen));
            return true;
        }
        case Qt::Key_Backspace:
            if (query_.isEmpty()) return false;
            setQuery(query_.chopped(1));
            return true;
        default:
            break;
    }
    QString typed = event->text();
    // Control and Meta combinations are left to shortcuts. Alt is not in the mask, so characters
    // typed with it still reach the query.
    if (typed.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) return false;
    // One unprintable character rejects the whole text. Escape, for instance, carries a control
    // character and so is passed on instead of being searched for.
    for (QChar c : typed)
        if (!(c.isPrint() || c == QLatin1Char(' ') || c == QLatin1Char('\t'))) return false;
    setQuery(query_ + typed);
    return true;
}

void ClipboardPane::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool ClipboardPane::eventFilter(QObject* watched, QEvent* event) {
    // In the search field the arrows and return still drive the list.
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        int k = key->key();
        // All other keys, backspace among them, go to the field's own editing, which respects its
        // cursor, whereas handleKey works on the end of the query. Return on an empty list gives
        // false and reaches the field too.
        if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Return || k == Qt::Key_Enter) return handleKey(key);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace brimlet
