#pragma once

#include <set>
#include <vector>

#include "app/kit/SettingsForm.h"
#include "core/settings/SettingTypes.h"

namespace brimlet {

class SettingsReorderList;

// Which tabs the panel shows and in what order (a list to drag), and which
// widgets the home tab shows.
class TabsSettings : public SettingsForm {
    Q_OBJECT
public:
    explicit TabsSettings(Preferences& prefs, QWidget* parent = nullptr);

    // A drag of the list: the rows at `sources` land in front of `destination`.
    void moveTabs(const std::set<size_t>& sources, size_t destination);
    SettingsReorderList* tabList() const { return list_; }

private:
    void rebuildRows();
    SettingsReorderList* list_ = nullptr;
    std::vector<BrimletTab> shown_;
};

}  // namespace brimlet
