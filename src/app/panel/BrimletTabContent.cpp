#include "app/panel/BrimletTabContent.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

#include "app/kit/Theme.h"
#include "app/panel/BrimletPanes.h"
#include "core/panel/BrimletViewModel.h"

namespace brimlet {

BrimletTabContent::BrimletTabContent(BrimletViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    setAttribute(Qt::WA_TranslucentBackground);
    tabSubscription_ = vm_.tabChanged().subscribe([this](const BrimletTab& tab) { showTab(tab); });
    statusSubscription_ = vm_.statusChanged().subscribe([this](const auto&) { showPane(); });
    showTab(vm_.tab());
}

void BrimletTabContent::showPane() {
    if (vm_.isOpen()) showTab(vm_.tab());
}

void BrimletTabContent::showTab(BrimletTab tab) {
    if (pane_ && tab == paneTab_) return;
    bool replacing = pane_ != nullptr;
    if (pane_) {
        pane_->hide();
        pane_->deleteLater();
        pane_ = nullptr;
    }
    paneTab_ = tab;
    // The closed panel shows no pane: it is built when the panel opens, so a
    // start (the closed panel's first frame) builds none.
    if (!vm_.isOpen()) return;
    pane_ = BrimletPanes::makeTabPane(tab, vm_, this);
    pane_->setGeometry(rect());
    pane_->show();
    if (!replacing || !isVisible()) return;
    // The new pane fades in; the effect goes once it is opaque, so a resting
    // pane draws directly.
    auto* effect = new QGraphicsOpacityEffect(pane_);
    effect->setOpacity(0);
    pane_->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(Theme::quickSpring.durationMilliseconds() / 2);
    fade->setEasingCurve(QEasingCurve::OutQuad);
    QWidget* pane = pane_;
    connect(fade, &QPropertyAnimation::finished, pane, [pane] { pane->setGraphicsEffect(nullptr); });
    fade->start();
}

void BrimletTabContent::resizeEvent(QResizeEvent*) {
    if (pane_) pane_->setGeometry(rect());
}

}  // namespace brimlet
