/*
 * Two icon buttons, one for background sound and one for keep-awake, each opening a popup menu. A
 * menu is emptied and refilled on `aboutToShow`, so its items and checkmarks reflect the player,
 * controller and settings at the moment of opening. Choices go out to the player, the keep-awake
 * controller or the preferences. The button icons and tooltips are not touched by the menu
 * actions; they follow the `playingChanged` and `stateChanged` signals coming back.
 */
#include "app/focus/FocusToolsBar.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <cmath>

#include "app/focus/FocusSoundPlayer.h"
#include "app/kit/PanelMenuStyle.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/panel/KeepAwakeChoices.h"
#include "app/panel/KeepAwakeController.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {
QString text(std::string_view s) {
    // A string view need not end in a null byte, so the length is passed along with the pointer.
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}
}  // namespace

FocusToolsBar::ToolIcon::ToolIcon(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(26, 22);
    setCursor(Qt::PointingHandCursor);
}

void FocusToolsBar::ToolIcon::setIcon(std::string symbol, bool active) {
    symbol_ = std::move(symbol);
    active_ = active;
    // The symbol stays a name here and becomes a glyph in `paintEvent`; `update()` schedules that
    // repaint.
    update();
}

void FocusToolsBar::ToolIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r(rect());
    QColor orange = PanelStyle::systemOrange();
    QColor fill = active_ ? orange : Qt::white;
    // The active tint ignores the pressed state: orange at 0.18 either way. An idle button is
    // white at 0.08 and doubles to 0.16 while held down, which is its press feedback.
    fill.setAlphaF(active_ ? 0.18f : (isDown() ? 0.16f : 0.08f));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Half the height as radius makes the ends full half circles: 11 for the fixed height of 22.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    QFont font = Symbols::font(13);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(active_ ? orange : Theme::white(0.75));
    p.drawText(r, Qt::AlignCenter, Symbols::text(symbol_));
}

FocusToolsBar::FocusToolsBar(FocusSoundPlayer& sounds, KeepAwakeController& keepAwake, Preferences& prefs,
                             QWidget* parent)
    : QWidget(parent), sounds_(sounds), keepAwake_(keepAwake), prefs_(prefs) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    soundButton_ = new ToolIcon(this);
    soundMenu_ = new QMenu(this);
    PanelMenuStyle::apply(*soundMenu_);
    // Rebuilding before the menu appears picks up settings that changed elsewhere since it was
    // last open.
    connect(soundMenu_, &QMenu::aboutToShow, this, [this] { rebuildSoundMenu(); });
    // `popup` takes screen coordinates, hence the mapping; the menu opens 4 pixels below the
    // button's left edge.
    connect(soundButton_, &QAbstractButton::clicked, this,
            [this] { soundMenu_->popup(soundButton_->mapToGlobal(QPoint(0, soundButton_->height() + 4))); });
    row->addWidget(soundButton_);
    keepAwakeButton_ = new ToolIcon(this);
    keepAwakeMenu_ = new QMenu(this);
    PanelMenuStyle::apply(*keepAwakeMenu_);
    connect(keepAwakeMenu_, &QMenu::aboutToShow, this, [this] { rebuildKeepAwakeMenu(); });
    connect(keepAwakeButton_, &QAbstractButton::clicked, this, [this] {
        keepAwakeMenu_->popup(keepAwakeButton_->mapToGlobal(QPoint(0, keepAwakeButton_->height() + 4)));
    });
    row->addWidget(keepAwakeButton_);
    // The signal reports later changes only, so the refresh after it sets the initial icon and
    // tooltip. The sound button below follows the same pattern.
    connect(&keepAwake_, &KeepAwakeController::stateChanged, this, [this] { refreshKeepAwakeButton(); });
    refreshKeepAwakeButton();
    connect(&sounds_, &FocusSoundPlayer::playingChanged, this, [this] { refreshSoundButton(); });
    refreshSoundButton();
}

// `playingChanged` also covers a change of `problem`, so a start that failed updates the tooltip
// here even though nothing plays. While a sound plays, its title takes precedence over a problem.
void FocusToolsBar::refreshSoundButton() {
    if (sounds_.isPlaying()) {
        soundButton_->setIcon(std::string(FocusSoundInfo::symbol(sounds_.playing())), true);
        soundButton_->setToolTip(QStringLiteral("Playing ") + text(FocusSoundInfo::title(sounds_.playing())));
    } else {
        soundButton_->setIcon("speaker.wave.2", false);
        soundButton_->setToolTip(sounds_.problem() ? text(*sounds_.problem()) : QStringLiteral("Background sound"));
    }
}

void FocusToolsBar::rebuildSoundMenu() {
    QMenu& menu = *soundMenu_;
    menu.clear();
    if (const auto& problem = sounds_.problem()) {
        QAction* note = menu.addAction(Symbols::icon("speaker.slash", Theme::secondary()), text(*problem));
        // The note is information rather than a command, so it is disabled and cannot be
        // triggered.
        note->setEnabled(false);
        menu.addSeparator();
    }
    auto* group = new QActionGroup(&menu);
    // Exclusive, so checking one sound unchecks the others; "off" is one of the cases and is
    // checked while nothing plays.
    group->setExclusive(true);
    constexpr auto all = allCases<FocusSound>();
    for (size_t i = 0; i < all.size(); ++i) {
        FocusSound sound = all[i];
        QAction* action =
            menu.addAction(Symbols::icon(FocusSoundInfo::symbol(sound), Qt::white), text(FocusSoundInfo::title(sound)));
        action->setCheckable(true);
        action->setChecked(sounds_.playing() == sound);
        action->setActionGroup(group);
        // The action carries the index into `allCases`, which `chooseSound` maps back through the
        // same array.
        connect(action, &QAction::triggered, this, [this, i] { chooseSound(static_cast<int>(i)); });
    }
    menu.addSeparator();
    QMenu* volume = menu.addMenu(QStringLiteral("Volume"));
    PanelMenuStyle::apply(*volume);
    for (double v : volumes) {
        QString title = QString::number(static_cast<int>(v * 100)) + QStringLiteral("%");
        // The stored volume is compared with a tolerance of 0.01 instead of exactly. A stored
        // 0.505 still marks 50%, while 0.6 matches none of the four steps and leaves the submenu
        // without a checkmark.
        bool chosen = std::abs(prefs_.focusAmbientVolume() - v) <= 0.01;
        QAction* action =
            chosen ? volume->addAction(Symbols::icon("checkmark", Qt::white), title) : volume->addAction(title);
        connect(action, &QAction::triggered, this, [this, v] { chooseVolume(v); });
    }
    menu.addSeparator();
    QAction* withTimer = menu.addAction(QStringLiteral("Play During Focus Sessions"));
    withTimer->setCheckable(true);
    // Checked before `toggled` is connected, so showing the stored value does not write it back to
    // the preferences. The toggles in the keep-awake menu rely on the same order.
    withTimer->setChecked(prefs_.focusAmbientWithTimer());
    connect(withTimer, &QAction::toggled, this, [this](bool on) { prefs_.setFocusAmbientWithTimer(on); });
}

void FocusToolsBar::refreshKeepAwakeButton() {
    bool active = keepAwake_.isActive();
    // `active` picks the filled symbol and also turns the capsule orange.
    keepAwakeButton_->setIcon(active ? "cup.and.saucer.fill" : "cup.and.saucer", active);
    keepAwakeButton_->setToolTip(active
                                     ? QStringLiteral("Keep awake: ") + QString::fromStdString(keepAwake_.statusText())
                                     : QStringLiteral("Keep this computer awake"));
}

void FocusToolsBar::rebuildKeepAwakeMenu() {
    QMenu& menu = *keepAwakeMenu_;
    menu.clear();
    for (const auto& choice : keepAwakeChoices) {
        // Copied out of the loop so the handler holds its own value when it runs later.
        std::optional<double> duration = choice.duration;
        QAction* action = menu.addAction(QString::fromUtf8(choice.title));
        connect(action, &QAction::triggered, this, [this, duration] { keepAwake_.start(duration, false); });
    }
    // "Turn Off" is offered only while keep-awake is active; the durations above stay available
    // then too.
    if (keepAwake_.isActive()) {
        menu.addSeparator();
        QAction* off = menu.addAction(QStringLiteral("Turn Off"));
        connect(off, &QAction::triggered, this, [this] { keepAwake_.stop(); });
    }
    menu.addSeparator();
    QAction* withTimer = menu.addAction(QStringLiteral("Keep Awake During Focus Sessions"));
    withTimer->setCheckable(true);
    withTimer->setChecked(prefs_.keepAwakeWithTimer());
    connect(withTimer, &QAction::toggled, this, [this](bool on) { prefs_.setKeepAwakeWithTimer(on); });
    QAction* display = menu.addAction(QStringLiteral("Keep the Display On Too"));
    display->setCheckable(true);
    display->setChecked(prefs_.keepAwakeDisplay());
    connect(display, &QAction::toggled, this, [this](bool on) { prefs_.setKeepAwakeDisplay(on); });
}

void FocusToolsBar::chooseSound(int index) {
    constexpr auto all = allCases<FocusSound>();
    // An index outside the array is ignored, so the lookup below cannot read past its end.
    if (index < 0 || index >= static_cast<int>(all.size())) return;
    FocusSound sound = all[static_cast<size_t>(index)];
    // "Off" stops the sound but leaves the timer's choice alone.
    if (sound != FocusSound::off) prefs_.setFocusAmbient(sound);
    // `false` marks the sound as chosen by hand, not by the focus timer. Passing `off` takes the
    // same path and stops playback.
    sounds_.play(sound, false);
}

void FocusToolsBar::chooseVolume(double volume) {
    sounds_.prefs.setFocusAmbientVolume(volume);
    // Stored first, then applied: with nothing playing, the new value only lands in the
    // preferences. A playing sound glides from the gain it has reached, say 0.5 to 0.75 over 0.3
    // seconds, instead of jumping.
    if (sounds_.isPlaying()) sounds_.ramp(static_cast<float>(volume), FocusSoundPlayer::volumeChangeSeconds);
}

}  // namespace brimlet
