/*
 * Turns symbol names into Material Icons glyphs. A compile-time table pairs each name with the
 * ligature text that the font replaces by a picture, and ligature() finds the pair by binary
 * search. text() adds a fallback for unknown names, font() supplies the typeface, pixmap() draws
 * the one with the other, and icon() collects several such pixmaps. The one thing kept between
 * calls is the family name. Fonts and pixmaps need a running QGuiApplication, the lookups do not.
 */
#include "app/kit/Symbols.h"

#include <QFontDatabase>
#include <QPainter>
#include <array>
#include <utility>

namespace brimlet::Symbols {

namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// Sorted by symbol name for the binary search.
constexpr auto kTable = std::to_array<Entry>({
    {"accessibility", "accessibility_new"},
    {"app", "crop_square"},
    {"app.dashed", "apps"},
    {"arrow.up", "arrow_upward"},
    {"arrow.up.circle.fill", "arrow_circle_up"},
    {"arrow.up.forward.app", "open_in_new"},
    {"arrowshape.turn.up.left.fill", "reply"},
    {"asterisk", "emergency"},
    {"backward.fill", "fast_rewind"},
    {"battery.25", "battery_2_bar"},
    {"bell.badge", "notifications_active"},
    {"bell.fill", "notifications"},
    {"bolt.fill", "bolt"},
    {"bookmark", "bookmark_border"},
    {"bookmark.fill", "bookmark"},
    {"bookmark.slash.fill", "bookmark_remove"},
    {"calendar", "calendar_today"},
    {"calendar.badge.checkmark", "event_available"},
    {"calendar.badge.clock", "pending_actions"},
    {"camera", "photo_camera"},
    {"camera.fill", "camera_alt"},
    {"camera.viewfinder", "center_focus_strong"},
    {"checklist", "checklist"},
    {"checkmark", "check"},
    {"checkmark.circle.fill", "check_circle"},
    {"chevron.left", "chevron_left"},
    {"chevron.left.forwardslash.chevron.right", "code"},
    {"chevron.right", "chevron_right"},
    {"circle", "radio_button_unchecked"},
    {"circle.dashed", "data_usage"},
    {"cloud.bolt.rain.fill", "thunderstorm"},
    {"cloud.drizzle.fill", "grain"},
    {"cloud.fill", "cloud"},
    {"cloud.fog.fill", "foggy"},
    {"cloud.heavyrain.fill", "umbrella"},
    {"cloud.moon.fill", "nights_stay"},
    {"cloud.rain", "umbrella"},
    {"cloud.rain.fill", "umbrella"},
    {"cloud.sleet.fill", "cloudy_snowing"},
    {"cloud.snow.fill", "ac_unit"},
    {"cloud.sun.fill", "filter_drama"},
    {"cloud.sun.rain.fill", "umbrella"},
    {"cup.and.saucer", "local_cafe"},
    {"cup.and.saucer.fill", "local_cafe"},
    {"cursorarrow.rays", "mouse"},
    {"doc", "insert_drive_file"},
    {"doc.on.clipboard", "content_paste"},
    {"doc.on.clipboard.fill", "content_paste"},
    {"doc.on.doc", "content_copy"},
    {"doc.zipper", "folder_zip"},
    {"dot.radiowaves.left.and.right", "wifi_tethering"},
    {"drop.fill", "water_drop"},
    {"exclamationmark.bubble.fill", "sms_failed"},
    {"exclamationmark.triangle.fill", "warning"},
    {"flag.fill", "flag"},
    {"flame.fill", "local_fire_department"},
    {"folder", "folder_open"},
    {"folder.fill", "folder"},
    {"forward.fill", "fast_forward"},
    {"gearshape.fill", "settings"},
    {"globe", "language"},
    {"hand.point.up.left.fill", "touch_app"},
    {"hand.raised.fill", "pan_tool"},
    {"hand.wave.fill", "waving_hand"},
    {"house.fill", "home"},
    {"info.circle.fill", "info"},
    {"keyboard", "keyboard"},
    {"keyboard.fill", "keyboard"},
    {"leaf", "eco"},
    {"line.3.horizontal", "menu"},
    {"link", "link"},
    {"link.circle.fill", "link"},
    {"list", "list"},
    {"lock.shield.fill", "security"},
    {"magnifyingglass", "search"},
    {"mic", "mic"},
    {"minus", "remove"},
    {"minus.circle.fill", "remove_circle"},
    {"moon.stars.fill", "nights_stay"},
    {"music.note", "music_note"},
    {"note.text", "sticky_note_2"},
    {"paintpalette.fill", "palette"},
    {"pause.fill", "pause"},
    {"pencil", "edit"},
    {"person.crop.circle", "account_circle"},
    {"photo", "image"},
    // The font has one pin; unpinning shows a pin struck through.
    {"pin", "push_pin"},
    {"pin.fill", "push_pin"},
    {"pin.slash", "location_off"},
    {"play.fill", "play_arrow"},
    {"plus", "add"},
    {"plus.circle.fill", "add_circle"},
    {"powerplug", "power"},
    {"powerplug.fill", "power"},
    {"questionmark.circle", "help_outline"},
    {"rectangle.topthird.inset.filled", "web_asset"},
    {"repeat", "repeat"},
    {"sparkles", "auto_awesome"},
    {"speaker.slash", "volume_off"},
    {"speaker.wave.2", "volume_up"},
    {"square.and.arrow.up", "share"},
    {"square.grid.2x2", "grid_view"},
    {"square.grid.2x2.fill", "grid_view"},
    {"square.stack.3d.up", "layers"},
    {"square.stack.3d.up.fill", "layers"},
    {"stop.fill", "stop"},
    {"sun.max", "wb_sunny"},
    {"sun.max.fill", "wb_sunny"},
    {"terminal", "terminal"},
    {"terminal.fill", "terminal"},
    {"text.alignleft", "format_align_left"},
    {"timer", "timer"},
    {"trash", "delete"},
    {"tray", "move_to_inbox"},
    {"tray.and.arrow.down", "move_to_inbox"},
    {"tray.and.arrow.down.fill", "move_to_inbox"},
    {"tray.full.fill", "inventory_2"},
    {"video.slash.fill", "videocam_off"},
    {"wand.and.stars", "auto_fix_high"},
    {"water.waves", "waves"},
    {"waveform", "graphic_eq"},
    {"waveform.path", "graphic_eq"},
    {"wind", "air"},
    {"xmark", "close"},
    {"xmark.circle.fill", "cancel"},
});

// Compares neighbours byte by byte, so a dot sorts before letters and digits, and a prefix before
// the longer name: "app", "app.dashed", "arrow.up", "arrowshape.turn.up.left.fill". A new entry
// has to go in at its place in this order.
constexpr bool isSorted() {
    for (size_t i = 1; i < kTable.size(); ++i)
        if (!(kTable[i - 1].first < kTable[i].first)) return false;
    return true;
}
// Checked at compile time, since on an unsorted table the binary search would miss names without
// any error at run time. The comparison is strict, so a duplicate name stops the build too.
static_assert(isSorted(), "the symbol table must stay sorted by name");

// Settled on the first call and reused for the life of the process; a font installed later is not
// picked up.
const QString& familyName() {
    static const QString family = [] {
        const QString installed = QStringLiteral("Material Icons");
        // An installed family wins, so the file is loaded only when the font database lacks it.
        if (QFontDatabase::families().contains(installed)) return installed;
        int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        // addApplicationFont returns -1 when the file cannot be loaded, and no families are asked
        // for then.
        QStringList loaded = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        // With nothing loaded the usual name is returned all the same; Qt then substitutes another
        // font, which draws the ligature text as letters.
        return loaded.isEmpty() ? installed : loaded.front();
    }();
    return family;
}

}  // namespace

// The returned view points at a string literal of the table, so it stays valid after the argument
// is gone.
std::optional<std::string_view> ligature(std::string_view symbolName) {
    auto found = std::lower_bound(kTable.begin(), kTable.end(), symbolName,
                                  [](const Entry& entry, std::string_view name) { return entry.first < name; });
    // lower_bound gives the first name not less than the one sought, which need not be equal:
    // "bolt" lands on "bolt.fill" and is refused. A name after "xmark.circle.fill" lands on the
    // end, which must be tested before it is dereferenced.
    if (found == kTable.end() || found->first != symbolName) return std::nullopt;
    return found->second;
}

std::vector<std::string_view> allNames() {
    std::vector<std::string_view> names;
    for (const auto& entry : kTable) names.push_back(entry.first);
    return names;
}

QString text(std::string_view symbolName) {
    std::string_view name = ligature(symbolName).value_or("help_outline");
    // The length is passed along because a string_view promises no terminating zero. Latin-1 is
    // enough, as the ligatures are plain ASCII.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QFont font(qreal pixelSize) {
    QFont f(familyName());
    // setPixelSize refuses sizes of zero or less, so 0.4, which rounds to 0, becomes 1.
    f.setPixelSize(std::max(1, qRound(pixelSize)));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QPixmap pixmap(std::string_view symbolName, int pixelSize, const QColor& color, qreal devicePixelRatio) {
    // The bitmap is sized in device pixels: 16 at a ratio of 2 gives 32 by 32.
    QPixmap image(QSize(pixelSize, pixelSize) * devicePixelRatio);
    // Set before the painter is opened, so that the drawing below works in logical units: a 16 by
    // 16 rectangle then covers all 32 by 32 pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined until filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, text(symbolName));
    return image;
}

QIcon icon(std::string_view symbolName, const QColor& color) {
    QIcon result;
    // Each size is drawn afresh at a ratio of 1, so the glyph is rendered for that size rather
    // than scaled from another.
    for (int size : {16, 22, 24, 32, 48, 64}) result.addPixmap(pixmap(symbolName, size, color));
    return result;
}

}  // namespace brimlet::Symbols
