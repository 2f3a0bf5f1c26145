#include "app/panel/TextEntry.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace brimlet::TextEntry {

namespace {
bool takesText(const QWidget& w) {
    if (auto* line = qobject_cast<const QLineEdit*>(&w)) return !line->isReadOnly() && line->isEnabled();
    if (auto* text = qobject_cast<const QTextEdit*>(&w)) return !text->isReadOnly() && text->isEnabled();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(&w)) return !plain->isReadOnly() && plain->isEnabled();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(&w)) return !spin->isReadOnly() && spin->isEnabled();
    if (auto* combo = qobject_cast<const QComboBox*>(&w)) return combo->isEditable() && combo->isEnabled();
    return w.testAttribute(Qt::WA_InputMethodEnabled) && w.isEnabled();
}
}  // namespace

bool acceptsText(const QWidget* widget) {
    // The click lands on the innermost child (a viewport); the control that
    // owns it may sit a few parents up, never beyond the window.
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (takesText(*w)) return true;
    return false;
}

}  // namespace brimlet::TextEntry
