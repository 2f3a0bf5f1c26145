/*
 * Translates symbol names into the names the icon font draws as glyphs, and builds that font. The
 * two are separate steps: font() does not translate, so text drawn with it must already be a
 * ligature.
 */
#include "app/panel/PanelSymbols.h"

#include <array>
#include <utility>

namespace brimlet::PanelSymbols {

QString ligature(std::string_view name) {
    // The array size is written out, so a new row needs a higher count or the table does not
    // compile. Two names may share a glyph, as pin and pin.fill do.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 27> table{{
        {"house.fill", "home"},
        {"tray.full.fill", "inbox"},
        {"calendar", "calendar_today"},
        {"checklist", "checklist"},
        {"note.text", "sticky_note_2"},
        {"timer", "timer"},
        {"doc.on.clipboard.fill", "content_paste"},
        {"bookmark.fill", "bookmark"},
        {"camera.fill", "photo_camera"},
        {"square.grid.2x2.fill", "apps"},
        {"square.grid.2x2", "grid_view"},
        {"terminal.fill", "terminal"},
        {"hand.raised.fill", "pan_tool"},
        {"music.note", "music_note"},
        {"sparkles", "auto_awesome"},
        {"hand.point.up.left.fill", "touch_app"},
        {"pin", "push_pin"},
        {"pin.fill", "push_pin"},
        {"gearshape.fill", "settings"},
        {"forward.fill", "fast_forward"},
        {"backward.fill", "fast_rewind"},
        {"pause.fill", "pause"},
        {"bolt.fill", "bolt"},
        {"tray.and.arrow.down.fill", "move_to_inbox"},
        {"battery.100", "battery_full"},
        {"bell.fill", "notifications"},
        {"checkmark.circle.fill", "check_circle"},
    }};
    // Names must match exactly, including case and suffix.
    for (const auto& [symbol, glyph] : table)
        if (symbol == name) return QString::fromLatin1(glyph.data(), static_cast<int>(glyph.size()));
    return {};
}

QFont font(double pixelSize) {
    QFont f(QStringLiteral("Material Icons"));
    // Adding 0.5 before the cast rounds to the nearest pixel, so 28.6 gives 29. The floor of 1 is
    // there because Qt rejects pixel sizes of zero or less.
    f.setPixelSize(std::max(1, static_cast<int>(pixelSize + 0.5)));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace brimlet::PanelSymbols
