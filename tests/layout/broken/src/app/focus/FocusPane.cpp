#include "app/focus/FocusPane.h"

#include "app/kit/FocusStarter.h"
#include "app/settings/SettingsForm.h"
