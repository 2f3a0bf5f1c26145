/*
 * Builds the pane that picks the source of now playing and how it is displayed. The rows bind to
 * preferences, while the automation warning depends on the state of the now playing service and is
 * tied to its change signal.
 */
#include "app/settings/MediaSettings.h"

#include <QPushButton>

#include "app/kit/SettingsStyle.h"
#include "app/kit/SystemSettings.h"
#include "app/panel/NowPlayingService.h"
#include "core/settings/Preferences.h"

namespace brimlet {

MediaSettings::MediaSettings(Preferences& p, NowPlayingService* media, QWidget* parent) : SettingsForm(p, parent) {
    Preferences& prefs = this->prefs();
    section(QStringLiteral("Source"));
    picker(QStringLiteral("Read now playing from"), BRIMLET_PREF(prefs, mediaSource, MediaSource),
           {{MediaSource::automatic, QStringLiteral("Automatic")},
            {MediaSource::mediaRemote, QStringLiteral("Any media player")},
            {MediaSource::scripting, QStringLiteral("Spotify & GNOME Music only")}});
    note(
        QStringLiteral("Automatic follows whichever media player shares what it plays (any app, including "
                       "browsers) and falls back to asking Spotify and GNOME Music directly when none does."));
    QPushButton* open = SettingsStyle::button(QStringLiteral("Open Automation Settings"));
    connect(open, &QPushButton::clicked, this, [] { SystemSettings::open("Privacy_Automation"); });
    QWidget* denied = warning(QStringLiteral("BrimletBrimlet isn't allowed to control Spotify or GNOME Music."), open);
    // A null service counts as not denied, so the warning is not asked for then. The condition
    // keeps the bare pointer, so the service has to outlive the pane.
    showWhen(denied, [media] { return media && media->automationDenied(); });
    follow(media, &NowPlayingService::changed);

    section(QStringLiteral("Display"));
    // This row binds liveMedia and the last one trackChangePeek, the same preferences that rows in
    // LiveActivitySettings bind, so a change to what either means affects both panes.
    toggle(QStringLiteral("Show now playing beside the closed brimlet"), BRIMLET_PREF(prefs, liveMedia, LiveMedia));
    toggle(QStringLiteral("Show audio visualizer"), BRIMLET_PREF(prefs, showVisualizer, ShowVisualizer));
    toggle(QStringLiteral("Tint with album artwork colors"), BRIMLET_PREF(prefs, tintWithArtwork, TintWithArtwork));
    toggle(QStringLiteral("Peek when the track changes"), BRIMLET_PREF(prefs, trackChangePeek, TrackChangePeek));
    finish();
}

}  // namespace brimlet
