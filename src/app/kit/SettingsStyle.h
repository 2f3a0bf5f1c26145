#pragma once

#include <QColor>
#include <QString>
#include <string_view>

class QLabel;
class QPushButton;
class QWidget;

namespace brimlet {

// The settings window's dark look: colours, the style sheet every pane
// inherits, and the few text and button kinds the panes share.
namespace SettingsStyle {

QColor windowBackground();
QColor sidebarBackground();
QColor accent();
QColor green();
QColor orange();
// The style sheet of the whole window.
QString styleSheet();
// The window's palette (white text) and style sheet, on a window or a pane drawn alone.
void applyTo(QWidget* root);

enum class Text { body, caption, secondary, headline, title, largeTitle, monospaced, monospacedCaption };
QLabel* label(const QString& text, Text kind = Text::body);
void setKind(QLabel* label, Text kind);

enum class Role { normal, destructive, prominent, link };
QPushButton* button(const QString& title, Role role = Role::normal);
// A borderless button showing a symbol in the secondary colour.
QPushButton* symbolButton(std::string_view symbol);

}  // namespace SettingsStyle

}  // namespace brimlet
