/*
 * Builds the settings page that explains how to connect an AI client to the local MCP server. The
 * constructor lays out the page from top to bottom: an introduction, the two setup texts as
 * copyable blocks, then one row for each tool the server describes. The blocks share copied_,
 * which names the one last copied, and their buttons take their caption from it on refresh.
 */
#include "app/settings/AISettings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/SettingsStyle.h"
#include "core/mcp/MCPClientSetup.h"
#include "core/mcp/MCPServer.h"

namespace brimlet {

AISettings::AISettings(Preferences& prefs, QWidget* parent) : SettingsForm(prefs, parent) {
    // Both setup texts are built from this one path, so the command and the JSON snippet point to
    // the same program.
    std::string executable = MCPClientSetup::executablePath();
    command_ = QString::fromStdString(MCPClientSetup::claudeCommand(executable));
    snippet_ = QString::fromStdString(MCPClientSetup::configSnippet(executable));

    section();
    QLabel* about = note(QStringLiteral(
        "BrimletBrimlet includes a local MCP server, so AI assistants such as Claude can read and manage your tasks, "
        "reminders, notes and focus timer, and look at your focus insights. It runs on this computer only when the "
        "assistant starts it, and talks to the app through local files."));
    SettingsStyle::setKind(about, SettingsStyle::Text::body);

    section(QStringLiteral("Claude Code"));
    addRow(codeBlock(command_, QStringLiteral("cli")));

    section(QStringLiteral("Claude Desktop and other MCP clients"));
    note(
        QStringLiteral("Add this to the client's MCP configuration (for Claude Desktop: Settings \u2192 Developer "
                       "\u2192 Edit Config)."));
    addRow(codeBlock(snippet_, QStringLiteral("json")));

    section(QStringLiteral("Available tools"));
    // The rows come from the server's own descriptions, so a tool added there shows up here with
    // no change to this page.
    for (const MCPToolInfo& tool : MCPServer::toolDescriptions()) {
        auto* row = new QWidget;
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(14, 6, 14, 6);
        column->setSpacing(2);
        column->addWidget(SettingsStyle::label(QString::fromStdString(tool.name), SettingsStyle::Text::monospaced));
        QLabel* description =
            SettingsStyle::label(QString::fromStdString(tool.description), SettingsStyle::Text::caption);
        description->setWordWrap(true);
        column->addWidget(description);
        addRow(row);
    }
    finish();
}

// The id must be unique on the page: it names the label and button and decides which button reads
// "Copied". The row is returned without a parent, so the caller has to place it.
QWidget* AISettings::codeBlock(const QString& text, const QString& id) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(10);
    QLabel* code = SettingsStyle::label(text, SettingsStyle::Text::monospaced);
    code->setObjectName(QStringLiteral("code.") + id);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    code->setWordWrap(true);
    code->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The stretch of 1 gives the code all the spare width, and top alignment keeps the button
    // level with the first line when the code wraps.
    layout->addWidget(code, 1, Qt::AlignTop);
    QPushButton* copy = SettingsStyle::button(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("copy.") + id);
    copy->setMinimumWidth(70);
    layout->addWidget(copy, 0, Qt::AlignTop);
    connect(copy, &QPushButton::clicked, this, [this, text, id] {
        QGuiApplication::clipboard()->setText(text);
        // Set before the refresh, since the captions are chosen by it. Copying "json" after "cli"
        // turns the first button back to "Copy", as only one id is held.
        copied_ = id;
        refreshNow();
    });
    onRefresh([this, copy, id] { copy->setText(copied_ == id ? QStringLiteral("Copied") : QStringLiteral("Copy")); });
    return row;
}

// Searches by the object name set in codeBlock() and returns null when no block has that id.
QPushButton* AISettings::copyButton(const QString& id) const {
    return findChild<QPushButton*>(QStringLiteral("copy.") + id);
}

}  // namespace brimlet
