/*
 * Places the chosen home widgets in one centred row, or shows a placeholder when none is chosen.
 * Construction, a resize and a change of the preference all lead to relayout(), which reads the
 * current list afresh and so needs no copy of it. Views are made on first use and kept in views_;
 * dropping a widget hides its view, and choosing it again brings the same one back.
 */
#include "app/panel/HomePane.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include "app/kit/PillButton.h"

#include "app/kit/EmptyPaneView.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/panel/BrimletPanes.h"
#include "app/panel/PanelPlaceholderCard.h"
#include "core/panel/BrimletViewModel.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {

class EmptyHome : public QWidget {
public:
    EmptyHome(BrimletViewModel& vm, QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* empty = new EmptyPaneView("square.grid.2x2", QStringLiteral("No widgets"),
                                        QStringLiteral("Choose widgets for the Reva in Settings."), this);
        empty->setMinimumHeight(96);
        auto* button = new PillButton(QStringLiteral("Open Settings"), this);
        button->setTint(Qt::white);
        button->setProminent(false);
        // The handler is looked up at the click, so it may be set after this view is built; an
        // unset one makes the click do nothing.
        connect(button, &QAbstractButton::clicked, this, [&vm] {
            if (vm.openSettings) vm.openSettings();
        });
        column->addStretch(1);
        column->addWidget(empty);
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
};

}  // namespace

HomePane::HomePane(BrimletViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    setAttribute(Qt::WA_TranslucentBackground);
    // relayout() reads the stored preference, not the value passed here, so it waits for a later
    // turn. With this pane as context, a pending call is dropped if the pane goes first.
    widgetsSubscription_ = vm_.prefs().homeWidgetsChanged().subscribe(
        [this](const std::vector<HomeWidget>&) { QTimer::singleShot(0, this, [this] { relayout(); }); });
    relayout();
}

std::vector<HomePaneLayout::Item> HomePane::layout(const std::vector<HomeWidget>& widgets, QSizeF pane) {
    return HomePaneLayout::layout(widgets, {pane.width(), pane.height()});
}

void HomePane::resizeEvent(QResizeEvent*) {
    relayout();
}

void HomePane::relayout() {
    const auto& widgets = vm_.prefs().homeWidgets();
    if (widgets.empty()) {
        for (auto& [widget, view] : views_) view->hide();
        if (!placeholder_) placeholder_ = new EmptyHome(vm_, this);
        placeholder_->setGeometry(rect());
        placeholder_->show();
        return;
    }
    if (placeholder_) placeholder_->hide();

    auto items = layout(widgets, QSizeF(size()));
    double total = 0;
    for (const auto& item : items) total += item.width;
    // Three widgets have two gaps. The conversion to double comes before the subtraction, so an
    // empty list gives -1, raised to 0, and not a huge unsigned number.
    total += spacing * std::max<double>(0, static_cast<double>(items.size()) - 1);
    double x = (width() - total) / 2;
    double h = height();

    for (auto& [widget, view] : views_) view->hide();
    for (const auto& item : items) {
        // A reference into the map: a new widget gets a null entry, and the assignment below
        // stores its view there.
        QWidget*& view = views_[item.widget];
        if (!view) view = BrimletPanes::makeHomeWidget(item.widget, vm_, this);
        QRectF frame(x, 0, item.width, h);
        // The mirror is a centred square: a 200 by 140 slot gives a 140 square with 30 free on
        // each side. x still advances by the full slot, so the neighbours stay put.
        if (item.widget == HomeWidget::mirror) {
            double side = std::min(item.width, h);
            frame = QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
        }
        view->setGeometry(frame.toRect());
        view->show();
        x += item.width + spacing;
    }
}

}  // namespace brimlet
