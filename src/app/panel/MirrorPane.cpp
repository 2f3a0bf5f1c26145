/*
 * Lays out a mirror beside a title, a help text and a button that switches the camera. The button
 * acts on the camera controller and never on its own label: the controller's change signal comes
 * back to update, which sets the label and look from the actual state. Sizes flow from the height
 * to the mirror, and from what is left of the width to the text column.
 */
#include "app/panel/MirrorPane.h"

#include <QLabel>

#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/Theme.h"
#include "app/panel/CameraController.h"
#include "app/panel/MirrorView.h"

namespace brimlet {

namespace {
constexpr int spacing = 14;
constexpr int columnWidth = 220;

// Style sheets take the colour channels from 0 to 255 but the alpha here from 0 to 1, so white
// becomes "color: rgba(255, 255, 255, 1);".
QString colour(const QColor& c) {
    return QStringLiteral("color: rgba(%1, %2, %3, %4);").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}
}  // namespace

MirrorPane::MirrorPane(CameraController& camera, QWidget* parent) : QWidget(parent), camera_(camera) {
    setAttribute(Qt::WA_TranslucentBackground);
    mirror_ = new MirrorView(camera_, 18, false, this);
    title_ = new QLabel(QStringLiteral("Mirror"), this);
    title_->setFont(PanelStyle::font(15, QFont::DemiBold));
    title_->setStyleSheet(colour(Qt::white));
    help_ = new QLabel(
        QStringLiteral("A quick look at yourself before a call. The camera turns off when the brimlet closes."), this);
    help_->setFont(PanelStyle::font(11.5));
    help_->setStyleSheet(colour(Theme::secondary()));
    help_->setWordWrap(true);
    button_ = new PillButton(QString(), this);
    button_->setTint(Qt::white);
    // The camera's state is read at the click, so the action fits even if something else switched
    // it meanwhile.
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (camera_.isRunning())
            camera_.stop();
        else
            camera_.requestAccessAndStart();
    });
    connect(&camera_, &CameraController::changed, this, &MirrorPane::update);
    update();
}

// Hides QWidget::update within this class, so a plain call here relabels and does not repaint. The
// two labels differ in length, hence the new size; the position stays as resizeEvent left it.
void MirrorPane::update() {
    button_->setText(camera_.isRunning() ? QStringLiteral("Turn Off Camera") : QStringLiteral("Turn On Camera"));
    button_->setProminent(!camera_.isRunning());
    button_->resize(button_->sizeHint());
}

MirrorPane::~MirrorPane() {
    // ~QWidget hides the mirror, which stops the camera and signals a change:
    // by then this pane is only a QWidget, so it must not hear it.
    disconnect(&camera_, nullptr, this, nullptr);
}

void MirrorPane::resizeEvent(QResizeEvent*) {
    int h = height();
    // The width is 4/3 of the height unless the text column needs the room. At 600 by 150 the
    // mirror is 200 by 150; at 400 by 150 just 166 remains, giving 166 by 124, centred with 13
    // above. The inner maximum stops a very narrow pane from yielding a negative width.
    int w = std::min(h * 4 / 3, std::max(0, width() - columnWidth - spacing));
    int mirrorHeight = w * 3 / 4;
    mirror_->setGeometry(0, (h - mirrorHeight) / 2, w, mirrorHeight);
    int x = w + spacing;
    int column = std::min(columnWidth, std::max(0, width() - x));
    int titleHeight = title_->sizeHint().height();
    // The wrapped text's height depends on the column width, so the column must be settled before
    // the stack is measured and centred.
    int helpHeight = help_->heightForWidth(column);
    QSize buttonSize = button_->sizeHint();
    int total = titleHeight + 8 + helpHeight + 8 + buttonSize.height();
    int y = (h - total) / 2;
    title_->setGeometry(x, y, column, titleHeight);
    help_->setGeometry(x, y + titleHeight + 8, column, helpHeight);
    button_->setGeometry(x, y + titleHeight + 8 + helpHeight + 8, buttonSize.width(), buttonSize.height());
}

}  // namespace brimlet
