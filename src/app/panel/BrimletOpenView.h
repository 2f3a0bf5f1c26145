#pragma once

#include <QWidget>

#include "core/storage/Signal.h"

namespace brimlet {

class BrimletViewModel;
class BrimletHeaderView;
class BrimletTabContent;

// The open panel: the header band beside the cut-out above the selected
// tab's pane, with the drop hint over it while a drag hovers.
class BrimletOpenView : public QWidget {
    Q_OBJECT
public:
    explicit BrimletOpenView(BrimletViewModel& vm, QWidget* parent = nullptr);

    BrimletHeaderView* header() const { return header_; }
    BrimletTabContent* content() const { return content_; }
    bool isShowingDropHint() const;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void refreshDropHint();

    BrimletViewModel& vm_;
    BrimletHeaderView* header_;
    BrimletTabContent* content_;
    QWidget* dropHint_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace brimlet
