#pragma once

#include <QWidget>

#include "core/settings/SettingTypes.h"
#include "core/storage/Signal.h"

namespace brimlet {

class BrimletViewModel;

// Shows the pane of the selected tab. A tab change replaces the pane, so its
// transient state starts afresh.
class BrimletTabContent : public QWidget {
    Q_OBJECT
public:
    explicit BrimletTabContent(BrimletViewModel& vm, QWidget* parent = nullptr);

    QWidget* pane() const { return pane_; }
    BrimletTab paneTab() const { return paneTab_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void showTab(BrimletTab tab);

    BrimletViewModel& vm_;
    QWidget* pane_ = nullptr;
    BrimletTab paneTab_ = BrimletTab::home;
    Subscription tabSubscription_;
};

}  // namespace brimlet
