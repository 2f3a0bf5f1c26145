/*
 * Builds one panel without a window on screen and draws it into an image, for tests that look at
 * pixels or at the state of the views. The view model is made after the panel size is set, and the
 * root view after the model it refers to; the members are declared in that order too, so they are
 * destroyed in reverse.
 */
#pragma once

#include <QImage>
#include <QPainter>
#include <memory>

#include "app/panel/BrimletRootView.h"
#include "app/panel/LiveActivityCenter.h"
#include "core/panel/BrimletViewModel.h"
#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"

namespace brimlet::test {

// One panel's view model and root view over in-memory settings.
struct PanelFixture {
    std::shared_ptr<MemoryDefaultsStore> store = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{store};
    LiveActivityCenter live{prefs};
    std::unique_ptr<BrimletViewModel> vm;
    std::unique_ptr<BrimletRootView> root;

    explicit PanelFixture(PanelSize size = PanelSize::regular, Size2D brimlet = {190, 24}) {
        prefs.setPanelSize(size);
        vm = std::make_unique<BrimletViewModel>(1, brimlet, false, prefs);
        makeRoot();
    }

    void makeRoot() {
        root = std::make_unique<BrimletRootView>(*vm, live);
        Size2D w = vm->windowSize();
        root->resize(static_cast<int>(w.width), static_cast<int>(w.height));
        root->setShadowEnabled(true);
        root->finishAnimations();
    }

    // The panel window drawn over a desktop-like backdrop, as on a screen.
    QImage render() {
        root->finishAnimations();
        QImage image(root->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, image.height());
        sky.setColorAt(0, QColor(74, 102, 148));
        sky.setColorAt(1, QColor(140, 122, 160));
        p.fillRect(image.rect(), sky);
        // Draws the children without the widget's own window background, which could otherwise
        // cover the backdrop just painted.
        root->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        p.end();
        return image;
    }
};

}  // namespace brimlet::test
