#pragma once

class QWidget;

namespace brimlet::TextEntry {

// Whether the widget, or the control it is part of (a text box's viewport, a
// spin box's line edit), takes typed text: an editable line, text box, spin
// box or combo box, or anything that asks for the input method.
bool acceptsText(const QWidget* widget);

}  // namespace brimlet::TextEntry
