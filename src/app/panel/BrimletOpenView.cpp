/*
 * Stacks the open panel's three children: the header band, the tab content below it and a drop
 * hint that covers both. resizeEvent() alone places them, while refreshDropHint() follows the view
 * model's drop and tab signals. The children belong to this widget as their Qt parent.
 */
#include "app/panel/BrimletOpenView.h"

#include <QPainter>
#include <QPainterPath>

#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/panel/BrimletHeaderView.h"
#include "app/panel/BrimletTabContent.h"
#include "core/panel/BrimletMetrics.h"
#include "core/panel/BrimletViewModel.h"

namespace brimlet {

namespace {

// "Drop to add to Tray" over a dashed, darkened rounded rectangle.
class DropHint : public QWidget {
public:
    explicit DropHint(QWidget* parent) : QWidget(parent) {
        // The hint covers the whole content, so the mouse must reach what lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half the 1.5 pen width, so that the stroke, centred on its path, is not cut off at the
        // edge.
        QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath box;
        box.addRoundedRect(r, 18, 18);
        p.fillPath(box, QColor::fromRgbF(0, 0, 0, 0.75f));
        QPen dash(Theme::white(0.5), 1.5);
        // Qt counts dashes in pen widths; the division gives 6 drawn and 5 empty.
        dash.setDashPattern({6 / 1.5, 5 / 1.5});
        dash.setMiterLimit(10);
        p.strokePath(box, dash);

        QFont label = PanelStyle::font(13, QFont::DemiBold);
        QFont symbol = Symbols::font(13);
        QString text = QStringLiteral("Drop to add to Tray");
        double textWidth = QFontMetricsF(label).horizontalAdvance(text);
        double symbolWidth = 13;
        // Centres symbol, gap and text as one group: a text 127 wide makes 146, so x lies 73 left
        // of the centre.
        double x = r.center().x() - (symbolWidth + 6 + textWidth) / 2;
        p.setPen(Qt::white);
        p.setFont(symbol);
        p.drawText(QRectF(x, r.top(), symbolWidth, r.height()), Qt::AlignCenter,
                   Symbols::text("tray.and.arrow.down.fill"));
        p.setFont(label);
        p.drawText(QRectF(x + symbolWidth + 6, r.top(), textWidth + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text);
    }
};

}  // namespace

BrimletOpenView::BrimletOpenView(BrimletViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    setAttribute(Qt::WA_TranslucentBackground);
    header_ = new BrimletHeaderView(vm_, this);
    content_ = new BrimletTabContent(vm_, this);
    dropHint_ = new DropHint(this);
    // Qt would show the hint together with its parent unless it is hidden explicitly.
    dropHint_->hide();
    subscriptions_.push_back(vm_.dropTargetedChanged().subscribe([this](const bool&) { refreshDropHint(); }));
    // The tab can change while a drag hovers, which changes the answer too.
    subscriptions_.push_back(vm_.tabChanged().subscribe([this](const BrimletTab&) { refreshDropHint(); }));
}

bool BrimletOpenView::isShowingDropHint() const {
    // Asks for the hint's own flag, which holds even while the panel itself is off screen.
    return !dropHint_->isHidden();
}

void BrimletOpenView::refreshDropHint() {
    bool show = vm_.isDropTargeted() && vm_.tab() != BrimletTab::tray;
    dropHint_->setVisible(show);
    if (show) dropHint_->raise();
}

void BrimletOpenView::resizeEvent(QResizeEvent*) {
    int headerHeight = static_cast<int>(std::lround(BrimletMetrics::headerHeight(vm_.brimletSize().height)));
    header_->setGeometry(0, 0, width(), headerHeight);
    // At 600 by 200 with a header of 32, the content starts at (16, 40) and measures 568 by 146,
    // which leaves 14 below it.
    content_->setGeometry(16, headerHeight + 8, width() - 32, height() - headerHeight - 8 - 14);
    dropHint_->setGeometry(rect().adjusted(10, 10, -10, -10));
}

}  // namespace brimlet
