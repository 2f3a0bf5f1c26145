/*
 * Builds the pane of switches that decide what the closed brimlet shows and which peeks may
 * appear, each row tied to one preference. The last row previews a peek: its click runs
 * previewPeek, which fills in a sample and hands it to the live activity center given at
 * construction. Without a center the pane still works, except for that preview.
 */
#include "app/settings/LiveActivitySettings.h"

#include <QPushButton>

#include "app/kit/SettingsStyle.h"
#include "app/panel/LiveActivityCenter.h"
#include "core/panel/Peek.h"
#include "core/settings/Preferences.h"

namespace brimlet {

LiveActivitySettings::LiveActivitySettings(Preferences& p, LiveActivityCenter* live, QWidget* parent)
    : SettingsForm(p, parent), live_(live) {
    // The parameter is named p so that this local can be called prefs, the name each row below
    // passes on.
    Preferences& prefs = this->prefs();
    section(QStringLiteral("While the brimlet is closed"));
    toggle(QStringLiteral("Now playing (artwork and visualizer)"), BRIMLET_PREF(prefs, liveMedia, LiveMedia));
    toggle(QStringLiteral("Focus timer (progress ring and time)"), BRIMLET_PREF(prefs, liveFocus, LiveFocus));

    section(QStringLiteral("Sneak peeks"));
    toggle(QStringLiteral("Track changes"), BRIMLET_PREF(prefs, trackChangePeek, TrackChangePeek));
    toggle(QStringLiteral("Charging started or stopped"), BRIMLET_PREF(prefs, chargingPeek, ChargingPeek));
    toggle(QStringLiteral("Low battery (20% and 10%)"), BRIMLET_PREF(prefs, lowBatteryPeek, LowBatteryPeek));
    toggle(QStringLiteral("Meetings starting within 5 minutes"), BRIMLET_PREF(prefs, calendarPeek, CalendarPeek));
    toggle(QStringLiteral("Task reminders"), BRIMLET_PREF(prefs, reminderPeek, ReminderPeek));
    toggle(QStringLiteral("Screenshots taken"), BRIMLET_PREF(prefs, screenshotPeek, ScreenshotPeek));
    QPushButton* preview = SettingsStyle::button(QStringLiteral("Preview a Peek"));
    preview->setObjectName(QStringLiteral("previewPeek"));
    // With no center the button stays in view but greyed. previewPeek still checks for null,
    // because it is public and can be called without the button.
    preview->setEnabled(live_ != nullptr);
    connect(preview, &QPushButton::clicked, this, &LiveActivitySettings::previewPeek);
    buttonRow({}, {preview});
    finish();
}

void LiveActivitySettings::previewPeek() {
    if (!live_) return;
    using P = ClosedPresentation;
    Peek peek;  // a new id each time, so repeated clicks keep it on screen
    peek.left = P::Icon{"sparkles", P::Tint::accent};
    peek.right = P::Text{"Hi!", P::Tint::white};
    peek.caption = P::Caption{"This is a sneak peek", std::string("BrimletBrimlet")};
    live_->show(peek, 3.2);
}

}  // namespace brimlet
