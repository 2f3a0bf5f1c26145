#pragma once

#include <QWidget>
#include <map>
#include <vector>

#include "core/settings/SettingTypes.h"
#include "core/storage/Signal.h"

namespace brimlet {

class BrimletViewModel;
class BrimletIconButton;
class BrimletTabButton;

// The open panel's top band: the tab buttons split around the cut-out (the
// left side gets the larger half), then the pin and the settings button.
class BrimletHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit BrimletHeaderView(BrimletViewModel& vm, QWidget* parent = nullptr);

    // Whether the Agents tab shows its badge: a permission request is pending.
    void setAgentsBadge(bool badge);

    // How many of n tabs sit left of the cut-out.
    static size_t leftCount(size_t tabCount) { return (tabCount + 1) / 2; }

    BrimletTabButton* tabButton(BrimletTab tab) const;
    BrimletIconButton* pinButton() const { return pin_; }
    BrimletIconButton* settingsButton() const { return settings_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void rebuildTabs();
    void refresh();
    void placeButtons();

    BrimletViewModel& vm_;
    std::vector<BrimletTab> tabs_;
    std::map<BrimletTab, BrimletTabButton*> tabButtons_;
    BrimletIconButton* pin_;
    BrimletIconButton* settings_;
    bool agentsBadge_ = false;
    std::vector<Subscription> subscriptions_;
    double separatorX_ = -1;
};

}  // namespace brimlet
