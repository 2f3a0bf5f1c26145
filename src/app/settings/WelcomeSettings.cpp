/*
 * Builds the welcome page: a scrolling column with a header and a card of tips, and a fixed bar of
 * buttons below. Most of the text is set once; the shortcut tip and the tip about a missing tray
 * depend on current state, and refresh updates them. It runs at the end of construction, after a
 * preference change and when tray availability changes. The buttons change the shared pane
 * selection or call the function handed in by the owner.
 */
#include "app/settings/WelcomeSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/kit/PanelStyle.h"
#include "app/kit/SettingsStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/kit/TrayAvailability.h"
#include "app/settings/AppIconView.h"
#include "app/settings/SettingsSelection.h"
#include "core/settings/Preferences.h"
#include "core/settings/ShortcutKeys.h"

namespace brimlet {

namespace {

// Paints the rounded background behind the tips; the labels are child widgets and draw on top of
// it. The event's region is ignored and the whole card is drawn each time.
class TipsCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PanelStyle::drawCard(p, QRectF(rect()), 12, Theme::white(0.06));
    }
};

// The caller creates the labels and passes them in, so it can keep pointers to those whose text
// changes later. The layouts make the row their parent, and the row itself has no parent until the
// caller adds it to a layout.
QWidget* tip(const char* symbol, QLabel* title, QLabel* text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(Symbols::pixmap(symbol, 20, SettingsStyle::accent(), 2.0));
    // A fixed icon column lets the text of all tips start at the same left edge, however wide the
    // symbols are.
    icon->setFixedWidth(28);
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    SettingsStyle::setKind(title, SettingsStyle::Text::headline);
    SettingsStyle::setKind(text, SettingsStyle::Text::secondary);
    text->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(text);
    layout->addLayout(column, 1);
    return row;
}

// By default a label guesses whether its text is rich text. Plain format shows characters such as
// < and & as they are.
QLabel* plain(const QString& text) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

// The second argument is the wording used when no key combination is set, giving "Press your
// shortcut".
QString WelcomeSettings::shortcutTitle(const Preferences& prefs) {
    return QStringLiteral("Press ") + QString::fromStdString(ShortcutKeys::text(prefs.hotkeyToggle(), "your shortcut"));
}

QString WelcomeSettings::shortcutText(const Preferences& prefs) {
    return QStringLiteral("Toggle the brimlet from anywhere. ") +
           QString::fromStdString(ShortcutKeys::text(prefs.hotkeyClipboard(), "Another shortcut")) +
           QStringLiteral(" opens clipboard history.");
}

// prefs and selection are held by reference and used after construction, so both must outlive
// their use here. openBrimlet is copied into its click handler and may be empty.
WelcomeSettings::WelcomeSettings(Preferences& prefs, SettingsSelection& selection, std::function<void()> openBrimlet,
                                 QWidget* parent)
    : QWidget(parent), prefs_(prefs) {
    // The tips scroll; the buttons stay in view below them at any window size.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    scroll_ = new QScrollArea;
    // The content follows the viewport's width, and with the horizontal bar off, long tips wrap
    // and the page grows downward instead.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_, 1);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 12);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new AppIconView(64));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addStretch(1);
    QLabel* welcome = SettingsStyle::label(QStringLiteral("Welcome to BrimletBrimlet"), SettingsStyle::Text::largeTitle);
    // Wraps rather than widening the page past a narrow window.
    welcome->setWordWrap(true);
    titles->addWidget(welcome);
    titles->addWidget(SettingsStyle::label(QStringLiteral("Your brimlet is now a live, useful space."),
                                           SettingsStyle::Text::secondary));
    titles->addStretch(1);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* card = new TipsCard;
    auto* tips = new QVBoxLayout(card);
    tips->setContentsMargins(16, 14, 16, 14);
    tips->setSpacing(10);
    tips->addWidget(tip("cursorarrow.rays", plain(QStringLiteral("Hover or click the brimlet")),
                        plain(QStringLiteral("Move your pointer to the top-center of the screen to open it. Swipe "
                                             "down on the touchpad over the brimlet works too."))));
    // Both labels start empty and are kept as members; refresh fills them in from the current key
    // settings.
    shortcutTitle_ = plain(QString());
    shortcutTitle_->setObjectName(QStringLiteral("shortcutTitle"));
    shortcutText_ = plain(QString());
    shortcutText_->setObjectName(QStringLiteral("shortcutText"));
    tips->addWidget(tip("keyboard", shortcutTitle_, shortcutText_));
    tips->addWidget(tip("tray.and.arrow.down", plain(QStringLiteral("Drag files onto the brimlet")),
                        plain(QStringLiteral("Drop files, links or text into the Tray, then zip, convert or drag them "
                                             "out again."))));
    tips->addWidget(tip("music.note", plain(QStringLiteral("Live activities")),
                        plain(QStringLiteral("Now playing, focus timers, charging and upcoming meetings show around "
                                             "the brimlet while it's closed."))));
    tips->addWidget(tip("timer", plain(QStringLiteral("Stay focused")),
                        plain(QStringLiteral("Tasks, notes, reminders, a focus timer and insights live one hover "
                                             "away."))));
    tips->addWidget(tip("wand.and.stars", plain(QStringLiteral("Works with AI assistants")),
                        plain(QStringLiteral("Claude and other MCP clients can manage your tasks, notes and focus "
                                             "timer."))));
    // Built on every desktop and then shown or hidden by refresh, so a change of tray availability
    // needs no rebuild of the page.
    noTray_ = tip("info.circle.fill", plain(QStringLiteral("No tray on this desktop")),
                  plain(QStringLiteral("The tray icon and its menu cannot appear here. Use the brimlet's header "
                                       "for tabs and settings, the hot keys, and the Focus tab for focus and "
                                       "keeping awake; launch BrimletBrimlet again to open these settings.")));
    noTray_->setObjectName(QStringLiteral("noTrayTip"));
    // First: on such a desktop it is what a new user needs before the rest.
    tips->insertWidget(0, noTray_);
    // existing may return null. Nothing is connected then, and refresh keeps the tip hidden.
    if (TrayAvailability* tray = TrayAvailability::existing())
        connect(tray, &TrayAvailability::availableChanged, this, [this] { refresh(); });
    column->addWidget(card);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton* permissions = SettingsStyle::button(QStringLiteral("Review Permissions"));
    permissions->setObjectName(QStringLiteral("reviewPermissions"));
    QPushButton* tabs = SettingsStyle::button(QStringLiteral("Customize Tabs"));
    tabs->setObjectName(QStringLiteral("customizeTabs"));
    QPushButton* open = SettingsStyle::button(QStringLiteral("Open the Brimlet"), SettingsStyle::Role::prominent);
    open->setObjectName(QStringLiteral("openBrimlet"));
    buttons->addWidget(permissions);
    buttons->addWidget(tabs);
    buttons->addStretch(1);
    buttons->addWidget(open);
    // Takes up the spare height in a tall window, so the header and card stay at the top.
    column->addStretch(1);
    // Set after the content has its layout, as QScrollArea requires for the widget to be sized
    // properly. The scroll area takes ownership of it.
    scroll_->setWidget(content);
    auto* buttonBar = new QWidget;
    buttonBar->setObjectName(QStringLiteral("welcomeButtons"));
    buttons->setContentsMargins(24, 10, 24, 16);
    buttonBar->setLayout(buttons);
    outer->addWidget(buttonBar);

    // The window rebuilds this pane on a later turn: the selection changes after the click returns.
    connect(permissions, &QPushButton::clicked, this, [&selection] {
        // The timer's context is the selection, not this pane: the change still goes through if
        // the pane is gone by then, and is dropped if the selection is.
        QTimer::singleShot(0, &selection, [&selection] { selection.setPane(SettingsPane::permissions); });
    });
    connect(tabs, &QPushButton::clicked, this, [&selection] {
        QTimer::singleShot(0, &selection, [&selection] { selection.setPane(SettingsPane::tabs); });
    });
    connect(open, &QPushButton::clicked, this, [openBrimlet] {
        if (openBrimlet) openBrimlet();
    });
    // The signal fires before the new value is stored, so reading at once would show the old
    // shortcut; the zero timer waits for the next turn. With this pane as its context, a pending
    // refresh is dropped when the pane is destroyed.
    willChange_ = prefs_.willChange().subscribe([this] { QTimer::singleShot(0, this, [this] { refresh(); }); });
    // The subscription reports changes only, so the first texts and the tray tip's visibility are
    // set here.
    refresh();
}

void WelcomeSettings::refresh() {
    TrayAvailability* tray = TrayAvailability::existing();
    // The tip appears only when a monitor exists and reports no tray; without a monitor nothing is
    // known, and it stays hidden. noTray_ must already be in the card's layout here, since showing
    // a widget without a parent opens it as its own window.
    noTray_->setVisible(tray && !tray->isAvailable());
    shortcutTitle_->setText(shortcutTitle(prefs_));
    shortcutText_->setText(shortcutText(prefs_));
}

}  // namespace brimlet
