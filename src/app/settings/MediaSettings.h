#pragma once

#include "app/kit/SettingsForm.h"

namespace brimlet {

class NowPlayingService;

// Where now playing comes from, and how it shows.
class MediaSettings : public SettingsForm {
    Q_OBJECT
public:
    MediaSettings(Preferences& prefs, NowPlayingService* media, QWidget* parent = nullptr);
};

}  // namespace brimlet
