#pragma once

#include <QWidget>
#include <map>
#include <vector>

#include "core/panel/HomePaneLayout.h"
#include "core/storage/Signal.h"

namespace brimlet {

class BrimletViewModel;

// The home tab: the chosen widgets side by side in one row that fills the
// pane, sized by the home layout rule; a placeholder when none is chosen.
class HomePane : public QWidget {
    Q_OBJECT
public:
    static constexpr double spacing = HomePaneLayout::spacing;

    explicit HomePane(BrimletViewModel& vm, QWidget* parent = nullptr);

    static std::vector<HomePaneLayout::Item> layout(const std::vector<HomeWidget>& widgets, QSizeF pane);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void relayout();

    BrimletViewModel& vm_;
    std::map<HomeWidget, QWidget*> views_;
    QWidget* placeholder_ = nullptr;
    Subscription widgetsSubscription_;
};

}  // namespace brimlet
