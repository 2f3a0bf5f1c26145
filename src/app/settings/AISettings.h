#pragma once

#include "app/kit/SettingsForm.h"

class QPushButton;

namespace brimlet {

// How to connect an AI assistant to the built-in MCP server: the command
// line, the configuration snippet, and the list of tools.
class AISettings : public SettingsForm {
    Q_OBJECT
public:
    explicit AISettings(Preferences& prefs, QWidget* parent = nullptr);

    QString command() const { return command_; }
    QString snippet() const { return snippet_; }
    // The Copy button of the block "cli" or "json".
    QPushButton* copyButton(const QString& id) const;

private:
    QWidget* codeBlock(const QString& text, const QString& id);
    QString command_;
    QString snippet_;
    QString copied_;
};

}  // namespace brimlet
