#include "app/panel/BrimletTabContent.h"

#include "app/panel/BrimletPanes.h"
#include "core/panel/BrimletViewModel.h"

namespace brimlet {

BrimletTabContent::BrimletTabContent(BrimletViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    setAttribute(Qt::WA_TranslucentBackground);
    tabSubscription_ = vm_.tabChanged().subscribe([this](const BrimletTab& tab) { showTab(tab); });
    showTab(vm_.tab());
}

void BrimletTabContent::showTab(BrimletTab tab) {
    if (pane_ && tab == paneTab_) return;
    if (pane_) {
        pane_->hide();
        pane_->deleteLater();
    }
    paneTab_ = tab;
    pane_ = BrimletPanes::makeTabPane(tab, vm_, this);
    pane_->setGeometry(rect());
    pane_->show();
}

void BrimletTabContent::resizeEvent(QResizeEvent*) {
    if (pane_) pane_->setGeometry(rect());
}

}  // namespace brimlet
