#pragma once

#include <set>
#include <vector>

#include "app/settings/SettingsForm.h"
#include "core/settings/SettingTypes.h"

class QListWidget;

namespace brimlet {

// Which tabs the panel shows and in what order (a list to drag), and which
// widgets the home tab shows.
class TabsSettings : public SettingsForm {
    Q_OBJECT
public:
    explicit TabsSettings(Preferences& prefs, QWidget* parent = nullptr);

    // The list's drag: the rows at `sources` land in front of `destination`.
    void moveTabs(const std::set<size_t>& sources, size_t destination);
    QListWidget* tabList() const { return list_; }

private:
    void rebuildRows();
    QListWidget* list_ = nullptr;
    std::vector<BrimletTab> shown_;
};

}  // namespace brimlet
