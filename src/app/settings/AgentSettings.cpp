/*
 * Builds the pane for the coding agents and keeps its rows in step with the hook settings on disk.
 * The constructor makes each agent's row once with empty texts and registers callbacks that fill
 * them in. From then on refresh() reads the hook status of every agent into statuses_, tells the
 * monitor, and runs those callbacks. A click on a connect button goes through toggle(), which
 * changes the hooks, records an error or clears it, and ends in refresh(), so the rows show what
 * was read back and not what was asked for.
 */
#include "app/settings/AgentSettings.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "app/agents/AgentMonitor.h"
#include "app/kit/SettingsStyle.h"
#include "app/kit/Symbols.h"
#include "core/settings/Preferences.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace brimlet {

namespace {
// A string_view need not end in a null character, so its length is handed over with the pointer.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
// This is the suffix of the object names given to each agent's widgets. connectButton() finds its
// button by the same name, so both sides must build it here.
QString agentID(AgentKind agent) {
    return text(rawValue(agent));
}
// Selects the settings file in the file manager, or opens its folder when there is no file yet.
// The error_code form of exists() doesn't throw: a check that fails counts as a missing file and
// also leads to the folder.
void revealSettings(AgentKind agent) {
    std::error_code error;
    std::filesystem::path file = AgentHookSetup::settingsFile(agent);
    if (std::filesystem::exists(file, error))
        Platform::workspace().reveal({file.string()});
    else
        Platform::workspace().openPath(AgentHookSetup::configFolder(agent).string());
}
}  // namespace

AgentSettings::AgentSettings(Preferences& p, AgentMonitor* agents, QWidget* parent)
    : SettingsForm(p, parent), agents_(agents) {
    // The lambdas below capture this by reference, which binds them to the Preferences object and
    // not to the local name. That object must therefore outlive the pane's callbacks.
    Preferences& prefs = this->prefs();
    section();
    QLabel* about = note(QStringLiteral(
        "Follow Claude Code and Codex sessions from the brimlet, answer their permission requests without switching "
        "apps, and reply to them. BrimletBrimlet adds a small hook to each agent's settings, next to any hooks you "
        "already have. Nothing leaves this computer."));
    SettingsStyle::setKind(about, SettingsStyle::Text::body);

    for (AgentKind agent : allCases<AgentKind>()) {
        section(text(AgentKindInfo::displayName(agent)));
        addRow(agentRow(agent));
        addRow(manualGroup(agent));
    }

    section();
    QWidget* error = warning(QString());
    error->setObjectName(QStringLiteral("agentError"));
    // The message label is taken to be the last label inside the warning row. This depends on how
    // warning() builds the row: it must hold at least one label, and a label added after the
    // message would receive the error text instead.
    QLabel* errorLabel = error->findChildren<QLabel*>().back();
    // The widget around the warning is hidden, not just the warning itself. It is looked up on
    // each refresh, so the row must have been placed in a parent by the time the first refresh
    // runs.
    onRefresh([this, error, errorLabel] {
        error->parentWidget()->setVisible(errorText_.has_value());
        if (errorText_) errorLabel->setText(QString::fromStdString(*errorText_));
    });

    section(QStringLiteral("Permission requests"));
    SettingsForm::toggle(QStringLiteral("Answer permission requests in the brimlet"),
                         BRIMLET_PREF(prefs, agentApprovals, AgentApprovals));
    // The stored values are seconds as doubles, so 120.0 is the choice shown as "2 minutes". A new
    // choice needs its value in the same unit.
    QComboBox* wait = picker(QStringLiteral("If you don't answer, ask in the terminal after"),
                             BRIMLET_PREF(prefs, agentWaitSeconds, AgentWaitSeconds),
                             {{30.0, QStringLiteral("30 seconds")},
                              {60.0, QStringLiteral("1 minute")},
                              {120.0, QStringLiteral("2 minutes")},
                              {300.0, QStringLiteral("5 minutes")},
                              {600.0, QStringLiteral("10 minutes")}});
    // The wait has a meaning only while requests are answered in the brimlet, so it is disabled
    // with that setting. The same holds for the checkbox after it.
    enableWhen(wait, [&prefs] { return prefs.agentApprovals(); });
    QCheckBox* openOnApproval = SettingsForm::toggle(QStringLiteral("Open the brimlet when an agent asks"),
                                                     BRIMLET_PREF(prefs, agentOpenOnApproval, AgentOpenOnApproval));
    enableWhen(openOnApproval, [&prefs] { return prefs.agentApprovals(); });
    footer(
        QStringLiteral("While the brimlet waits for your answer, the agent's own prompt doesn't appear. \u201CAsk "
                       "in Terminal\u201D hands the question back straight away. Requests the agent's settings "
                       "already allow never reach the brimlet."));

    section(QStringLiteral("Updates"));
    SettingsForm::toggle(QStringLiteral("Show working agents on the closed brimlet"),
                         BRIMLET_PREF(prefs, liveAgents, LiveAgents));
    SettingsForm::toggle(QStringLiteral("Peek when an agent finishes"),
                         BRIMLET_PREF(prefs, agentFinishPeek, AgentFinishPeek));
    SettingsForm::toggle(QStringLiteral("Peek when an agent needs you"),
                         BRIMLET_PREF(prefs, agentAttentionPeek, AgentAttentionPeek));
    SettingsForm::toggle(QStringLiteral("Also send notifications"), BRIMLET_PREF(prefs, agentNotify, AgentNotify));

    section(QStringLiteral("Replies"));
    QLabel* replies = note(QStringLiteral(
        "Replies are typed into the session's terminal when it runs in tmux. In other terminals, the reply is copied "
        "and the terminal brought forward so you can paste it."));
    SettingsStyle::setKind(replies, SettingsStyle::Text::secondary);
    // This comes after the rows and the error section have registered their callbacks, so the
    // first status read can reach all of them.
    refresh();
    finish();
}

// Lays out one agent's symbol, texts and buttons. The state, path and button texts start empty,
// and the refresh callback at the end is the one place that fills them and decides which captions
// are visible.
QWidget* AgentSettings::agentRow(AgentKind agent) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(10);
    auto* symbol = new QLabel;
    symbol->setPixmap(
        Symbols::pixmap(agent == AgentKind::claude ? "asterisk" : "chevron.left.forwardslash.chevron.right", 18,
                        SettingsStyle::accent(), devicePixelRatioF()));
    symbol->setFixedWidth(22);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    QLabel* state = SettingsStyle::label(QString());
    // The agent's id makes the name unique in the pane, so the label can be found with findChild.
    state->setObjectName(QStringLiteral("state.") + agentID(agent));
    // The tick and the word beside it use different fonts in a single label, which needs rich
    // text.
    state->setTextFormat(Qt::RichText);
    QLabel* path = SettingsStyle::label(QString(), SettingsStyle::Text::caption);
    QLabel* unused = SettingsStyle::label(QString(), SettingsStyle::Text::caption);
    unused->setObjectName(QStringLiteral("unused.") + agentID(agent));
    unused->setWordWrap(true);
    QLabel* effect = SettingsStyle::label(
        agent == AgentKind::claude ? QStringLiteral("Takes effect in new Claude Code sessions.")
                                   : QStringLiteral("Takes effect in new sessions. Codex only runs hooks you "
                                                    "have reviewed: run /hooks in Codex once and trust "
                                                    "BrimletBrimlet's."),
        SettingsStyle::Text::caption);
    effect->setWordWrap(true);
    for (QLabel* l : {state, path, unused, effect}) column->addWidget(l);
    layout->addLayout(column, 1);
    auto* actions = new QVBoxLayout;
    actions->setSpacing(6);
    QPushButton* connectButton = SettingsStyle::button(QString());
    connectButton->setObjectName(QStringLiteral("connect.") + agentID(agent));
    QPushButton* showFile = SettingsStyle::button(QStringLiteral("Show File"), SettingsStyle::Role::link);
    actions->addWidget(connectButton, 0, Qt::AlignRight);
    actions->addWidget(showFile, 0, Qt::AlignRight);
    actions->addStretch(1);
    layout->addLayout(actions);
    // The state is looked up at the moment of the click, not when the row is built, so the button
    // acts on the latest read. An agent without an entry counts as not connected, and the click
    // connects it.
    connect(connectButton, &QPushButton::clicked, this, [this, agent] {
        auto found = statuses_.find(agent);
        toggle(agent, found != statuses_.end() && found->second.connected);
    });
    connect(showFile, &QPushButton::clicked, this, [agent] { revealSettings(agent); });
    // The widget pointers and the agent are copied into the callback, because the local variables
    // are gone by the time it runs. The status is read from statuses_ each time for the same
    // reason.
    onRefresh([=, this] {
        auto found = statuses_.find(agent);
        bool present = found != statuses_.end();
        bool connected = present && found->second.connected;
        QString check = Symbols::text(connected ? "checkmark.circle.fill" : "circle.dashed");
        QString colour = connected ? SettingsStyle::green().name() : QStringLiteral("rgba(255,255,255,0.6)");
        // Passing all four strings to one arg() call replaces them in a single pass, so a percent
        // sign inside one of them isn't taken for a placeholder. The colour fills both places
        // marked %2.
        state->setText(QStringLiteral("<span style=\"font-family:'%1'; font-size:14px; color:%2\">%3</span>"
                                      "<span style=\"color:%2\">&nbsp;%4</span>")
                           .arg(Symbols::font(14).family(), colour, check,
                                connected ? QStringLiteral("Connected") : QStringLiteral("Not connected")));
        path->setVisible(present);
        if (present) path->setText(QString::fromStdString(found->second.settingsPath));
        // The hint needs an agent that wasn't found and isn't connected. With agentFound false and
        // connected false it shows; once connected is true it goes away and the "Takes effect"
        // caption appears, so the two are never visible together.
        bool showUnused = present && !found->second.agentFound && !connected;
        unused->setVisible(showUnused);
        unused->setText(text(AgentKindInfo::displayName(agent)) +
                        QStringLiteral(" hasn't been used on this computer yet. You can connect it anyway."));
        effect->setVisible(connected);
        connectButton->setText(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    });
    return row;
}

// Builds the foldable part with the snippet to merge by hand. The disclosure button only shows or
// hides the body, which is created up front and stays in memory while folded.
QWidget* AgentSettings::manualGroup(AgentKind agent) {
    auto* group = new QWidget;
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(14, 4, 14, 8);
    column->setSpacing(6);
    auto* disclosure = new QToolButton;
    disclosure->setObjectName(QStringLiteral("manual.") + agentID(agent));
    disclosure->setText(QStringLiteral("Add the hooks by hand"));
    disclosure->setCheckable(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setArrowType(Qt::RightArrow);
    disclosure->setStyleSheet(
        QStringLiteral("QToolButton { color: white; background: transparent; border: none; "
                       "font-size: 12px; padding: 2px 0; }"));
    column->addWidget(disclosure);
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(6);
    // Only the file's name goes into the hint, since the text is for users who keep that file in a
    // different folder.
    std::string file = AgentHookSetup::settingsFile(agent).filename().string();
    QLabel* hint = SettingsStyle::label(
        QStringLiteral("If you keep %1 somewhere else, merge this into it:").arg(QString::fromStdString(file)),
        SettingsStyle::Text::caption);
    hint->setWordWrap(true);
    bodyColumn->addWidget(hint);
    auto* snippetRow = new QHBoxLayout;
    snippetRow->setSpacing(10);
    auto* snippet = new QPlainTextEdit(QString::fromStdString(AgentHookSetup::manualSnippet(agent)));
    snippet->setObjectName(QStringLiteral("snippet.") + agentID(agent));
    snippet->setReadOnly(true);
    snippet->setFixedHeight(120);
    QFont mono = snippet->font();
    mono.setFamily(QStringLiteral("monospace"));
    // The style hint lets Qt pick another fixed-width font when no family called "monospace" is
    // installed.
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(11);
    snippet->setFont(mono);
    snippetRow->addWidget(snippet, 1);
    QPushButton* copy = SettingsStyle::button(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("copySnippet.") + agentID(agent));
    copy->setMinimumWidth(70);
    snippetRow->addWidget(copy, 0, Qt::AlignTop);
    bodyColumn->addLayout(snippetRow);
    column->addWidget(body);
    // The toggled signal is sent only on a change, so the folded start is set by hand here. It
    // matches the unchecked button and its right-pointing arrow.
    body->setVisible(false);
    connect(disclosure, &QToolButton::toggled, this, [disclosure, body](bool open) {
        disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        body->setVisible(open);
    });
    // The snippet is generated again for the clipboard and not read from the text box. Noting the
    // agent in copied_ and refreshing is what changes the button texts.
    connect(copy, &QPushButton::clicked, this, [this, agent] {
        // The snippet's command must exist; a failure to write it is ignored.
        (void)AgentHookSetup::writeScript();
        QGuiApplication::clipboard()->setText(QString::fromStdString(AgentHookSetup::manualSnippet(agent)));
        copied_ = agent;
        refreshNow();
    });
    // copied_ holds one agent at most, so copying the second agent's snippet turns the first
    // button back from "Copied" to "Copy". While it is empty it equals no agent, and each button
    // says "Copy".
    onRefresh(
        [this, copy, agent] { copy->setText(copied_ == agent ? QStringLiteral("Copied") : QStringLiteral("Copy")); });
    return group;
}

// The search is by object name, so the result is null when no button was made for this agent.
QPushButton* AgentSettings::connectButton(AgentKind agent) const {
    return findChild<QPushButton*>(QStringLiteral("connect.") + agentID(agent));
}

void AgentSettings::showEvent(QShowEvent* event) {
    SettingsForm::showEvent(event);
    refresh();
}

// The new map is filled completely before it replaces the old one. The callbacks read statuses_,
// so refreshNow() has to come last; run earlier, it would paint the previous state. The monitor
// may be null, in which case only the rows are updated.
void AgentSettings::refresh() {
    std::map<AgentKind, AgentHookSetup::Status> statuses;
    for (AgentKind agent : allCases<AgentKind>()) statuses[agent] = AgentHookSetup::status(agent);
    statuses_ = std::move(statuses);
    if (agents_) agents_->setConnected(AgentHookSetup::anyConnected());
    refreshNow();
}

// The flag is the state before the click and not the wanted one: true disconnects, false connects.
// On success any earlier error is cleared, and on failure its description replaces the one shown.
void AgentSettings::toggle(AgentKind agent, bool connected) {
    std::expected<void, AgentHookSetup::SetupError> result =
        connected ? AgentHookSetup::disconnect(agent) : AgentHookSetup::connect(agent);
    if (result) {
        // A successful connect also turns on the agents tab. Disconnecting leaves the tab as it
        // is, and a failed connect doesn't reach this line.
        if (!connected) prefs().enableTab(BrimletTab::agents);
        errorText_.reset();
    } else {
        errorText_ = result.error().description();
    }
    // This runs after a failure too. It makes the error text appear, and it reads the files again
    // in case the attempt changed part of them.
    refresh();
}

}  // namespace brimlet
