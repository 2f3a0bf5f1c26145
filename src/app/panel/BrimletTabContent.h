#pragma once

#include <QWidget>

#include "core/settings/SettingTypes.h"
#include "core/storage/Signal.h"

namespace brimlet {

class BrimletViewModel;

// Shows the pane of the selected tab, built when the panel opens on it. A
// tab change replaces the pane, so its transient state starts afresh.
class BrimletTabContent : public QWidget {
    Q_OBJECT
public:
    explicit BrimletTabContent(BrimletViewModel& vm, QWidget* parent = nullptr);

    QWidget* pane() const { return pane_; }
    // Builds the selected tab's pane now when the panel is open (the opening
    // panel is drawn from it before the content hears of the opening).
    void showPane();
    BrimletTab paneTab() const { return paneTab_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void showTab(BrimletTab tab);

    BrimletViewModel& vm_;
    QWidget* pane_ = nullptr;
    BrimletTab paneTab_ = BrimletTab::home;
    Subscription tabSubscription_;
    Subscription statusSubscription_;
};

}  // namespace brimlet
