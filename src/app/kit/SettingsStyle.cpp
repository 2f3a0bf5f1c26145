/*
 * Supplies the colours, style sheet, labels and buttons that give the settings their dark look.
 * Styling reaches widgets in two ways: the root's palette and sheet are inherited by its children,
 * while labels get a font and palette of their own. Buttons carry a dynamic property that
 * selectors in the sheet match, so the names in both places must agree.
 */
#include "app/kit/SettingsStyle.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "app/kit/PanelStyle.h"
#include "app/kit/SettingsLabel.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"

namespace brimlet::SettingsStyle {

// The sheet repeats this colour as #1e1e20 for the root widget; change both together.
QColor windowBackground() {
    return {30, 30, 32};
}
QColor sidebarBackground() {
    return {38, 38, 41};
}
// Written as #0a84ff throughout the sheet, so a new accent has to be changed there too.
QColor accent() {
    return {10, 132, 255};
}
QColor green() {
    return {48, 209, 88};
}
QColor orange() {
    return PanelStyle::systemOrange();
}

QString styleSheet() {
    // The window background applies only to a widget named settingsRoot, and scroll areas are
    // transparent to let it through. Between selectors of equal weight the later one wins, so the
    // destructive role needs its own disabled rule after the general one to fade its red. The
    // slider handle is 16 pixels on a 4 pixel groove, and the margin of -6 lets it overhang
    // equally on both sides.
    return QStringLiteral(
        "QWidget#settingsRoot { background: #1e1e20; }"
        "QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; border: none; }"
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,0.22); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
        "QPushButton { color: white; background: rgba(255,255,255,0.12); border: none; border-radius: 6px;"
        " padding: 4px 12px; font-size: 12px; min-height: 18px; }"
        "QPushButton:hover { background: rgba(255,255,255,0.18); }"
        "QPushButton:pressed { background: rgba(255,255,255,0.24); }"
        "QPushButton:disabled { color: rgba(255,255,255,0.3); background: rgba(255,255,255,0.05); }"
        "QPushButton[role=\"destructive\"] { color: #ff6961; }"
        "QPushButton[role=\"destructive\"]:disabled { color: rgba(255,105,97,0.35); }"
        "QPushButton[role=\"prominent\"] { background: #0a84ff; }"
        "QPushButton[role=\"prominent\"]:hover { background: #3b9bff; }"
        "QPushButton[role=\"link\"] { background: transparent; color: #4aa3ff; padding: 0; font-size: 11px; }"
        "QPushButton[role=\"link\"]:hover { text-decoration: underline; }"
        "QComboBox { color: white; background: rgba(255,255,255,0.12); border: none; border-radius: 6px;"
        " padding: 3px 10px; min-width: 130px; font-size: 12px; }"
        "QComboBox:disabled { color: rgba(255,255,255,0.3); background: rgba(255,255,255,0.05); }"
        "QComboBox::drop-down { border: none; width: 16px; }"
        "QComboBox QAbstractItemView { color: white; background: #2a2a2c; border: 1px solid rgba(255,255,255,0.12);"
        " selection-background-color: #0a84ff; outline: none; }"
        "QLineEdit { color: white; background: rgba(255,255,255,0.08); border: 1px solid rgba(255,255,255,0.12);"
        " border-radius: 6px; padding: 4px 8px; font-size: 13px; selection-background-color: #0a84ff; }"
        "QLineEdit:focus { border-color: #0a84ff; }"
        "QSpinBox { color: white; background: rgba(255,255,255,0.08); border: 1px solid rgba(255,255,255,0.12);"
        " border-radius: 6px; padding: 3px 6px; font-size: 13px; min-width: 70px; }"
        "QSpinBox::up-button, QSpinBox::down-button { width: 16px; border: none; background: rgba(255,255,255,0.08); }"
        // The arrows are drawn by SettingsStepper.
        "QSpinBox::up-arrow, QSpinBox::down-arrow { image: none; width: 0; height: 0; }"
        "QSlider::groove:horizontal { height: 4px; background: rgba(255,255,255,0.16); border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: #0a84ff; border-radius: 2px; }"
        "QSlider::handle:horizontal { background: white; width: 16px; height: 16px; margin: -6px 0; border-radius: "
        "8px; }"
        "QSlider::handle:horizontal:disabled { background: rgba(255,255,255,0.4); }"
        "QSlider::sub-page:horizontal:disabled { background: rgba(255,255,255,0.3); }"
        "QPlainTextEdit, QTextEdit { color: white; background: rgba(0,0,0,0.25); border: 1px solid "
        "rgba(255,255,255,0.1); border-radius: 6px; selection-background-color: #0a84ff; }"
        "QToolTip { color: white; background: #2a2a2c; border: 1px solid rgba(255,255,255,0.15); }");
}

// The palette serves children that no rule in the sheet colours, such as the labels. Any style
// sheet the root had before is replaced.
void applyTo(QWidget* root) {
    QPalette palette = root->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, Qt::white);
    palette.setColor(QPalette::Window, windowBackground());
    root->setPalette(palette);
    root->setStyleSheet(styleSheet());
}

// Starts from the body look, white at size 13, and lets each kind override parts of it. Font and
// text colours are set in full every time, so a label can be switched from one kind to another.
void setKind(QLabel* l, Text kind) {
    QColor color = Qt::white;
    QFont font = PanelStyle::font(13);
    switch (kind) {
        case Text::body:
            break;
        case Text::caption:
            font = PanelStyle::font(11);
            // An alpha of 153 out of 255 is 60 percent white.
            color = QColor(255, 255, 255, 153);
            break;
        case Text::secondary:
            color = QColor(255, 255, 255, 153);
            break;
        case Text::headline:
            font = PanelStyle::font(13, QFont::DemiBold);
            break;
        case Text::title:
            font = PanelStyle::font(20, QFont::Bold);
            break;
        case Text::largeTitle:
            font = PanelStyle::font(26, QFont::Bold);
            break;
        case Text::monospaced:
        case Text::monospacedCaption:
            // The two monospaced kinds share the system's fixed font: 12 pixels in full white, or
            // 11 pixels slightly dimmed for captions.
            font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            font.setPixelSize(kind == Text::monospaced ? 12 : 11);
            color = kind == Text::monospaced ? QColor(Qt::white) : QColor(255, 255, 255, 200);
            break;
    }
    l->setFont(font);
    // A palette, not a style sheet of its own: a pane holds dozens of labels.
    // Every text role: inside a list or a button a label draws with the
    // role that goes with its parent's background.
    QPalette palette = l->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    l->setPalette(palette);
}

QLabel* label(const QString& text, Text kind) {
    auto* l = new SettingsLabel(text);
    // Needed for SettingsLabel to use its kept layout, and it makes markup in the text appear
    // literally. The label has no parent yet; the layout it is added to provides one.
    l->setTextFormat(Qt::PlainText);
    setKind(l, kind);
    return l;
}

// The property is set before the button is first styled, which is when the sheet's role selectors
// are matched. Changing it on a button already shown would need the style applied again. A normal
// button has no property and gets the general rules.
QPushButton* button(const QString& title, Role role) {
    auto* b = new QPushButton(title);
    b->setCursor(Qt::PointingHandCursor);
    switch (role) {
        case Role::normal:
            break;
        case Role::destructive:
            b->setProperty("role", "destructive");
            break;
        case Role::prominent:
            b->setProperty("role", "prominent");
            break;
        case Role::link:
            b->setProperty("role", "link");
            b->setFlat(true);
            break;
    }
    return b;
}

QPushButton* symbolButton(std::string_view symbol) {
    auto* b = new QPushButton;
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(Symbols::icon(symbol, Theme::secondary()));
    b->setFixedSize(22, 22);
    // Overrides the inherited button rules for this widget. The usual side padding of 12 pixels
    // would use up 24 of the 22 available and leave no room for the icon. A radius of 11, half the
    // size, makes the hover highlight a circle.
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; padding: 0; }"
                       "QPushButton:hover { background: rgba(255,255,255,0.1); border-radius: 11px; }"));
    return b;
}

}  // namespace brimlet::SettingsStyle
