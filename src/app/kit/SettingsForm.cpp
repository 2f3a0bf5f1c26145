/*
 * Builds a scrolling column of cards, one call at a time: a section opens a card, the row builders
 * append to the latest card, and the closing call adds the stretch that takes up spare height. A
 * bound control is wired both ways. Its user signal writes through the binding, and a refresher
 * reads the stored value back with signals blocked, so showing a value never writes it. Preference
 * changes and followed signals meet in one deferred pass that runs the refreshers in the order
 * they were registered.
 */
#include "app/kit/SettingsForm.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/kit/SettingsStepper.h"
#include "app/kit/SettingsStyle.h"
#include "app/kit/SettingsSwitch.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "core/settings/Preferences.h"

namespace brimlet {

// A rounded card of rows with hairlines between the visible ones.
class SettingsGroup : public QWidget {
public:
    explicit SettingsGroup(QWidget* parent) : QWidget(parent) {
        box_ = new QVBoxLayout(this);
        box_->setContentsMargins(0, 2, 0, 2);
        box_->setSpacing(0);
    }
    QVBoxLayout* box() const { return box_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawCard(p);
        // Hairlines on whole pixels need no antialiasing.
        bool first = true;
        // The line sits on the top edge of each visible row but the first. With three rows and the
        // middle one hidden, a single line is drawn, at the top of the third.
        for (int i = 0; i < box_->count(); ++i) {
            QWidget* row = box_->itemAt(i)->widget();
            if (!row || !row->isVisibleTo(this)) continue;
            if (!first) p.fillRect(QRect(14, row->y(), width() - 28, 1), Theme::separator());
            first = false;
        }
    }

private:
    static constexpr int kRadius = 10;
    // Two pixels more than the radius, so a corner piece holds the whole curve and the edge pieces
    // are straight.
    static constexpr int kSlice = kRadius + 2;

    static void drawShape(QPainter& p, const QRectF& rect) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::white(0.08), 1));
        p.setBrush(Theme::white(0.045));
        // Insetting by half a pixel centres the 1 pixel pen inside the outermost pixel row, which
        // keeps the border crisp and within the rectangle.
        p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }

    // The card drawn once at the smallest size that holds its corners, then
    // cut in nine: corners copied, edges stretched, the middle filled. An
    // antialiased path as tall as a pane costs more than the whole frame.
    static const QPixmap& cardPieces(qreal ratio) {
        // One pixmap serves every card and holds one pixel ratio at a time; a card on a screen
        // with another ratio redraws it.
        static QPixmap pieces;
        if (pieces.isNull() || pieces.devicePixelRatio() != ratio) {
            // Two corners of 12 and one middle pixel to stretch: 25.
            const int side = 2 * kSlice + 1;
            pieces = QPixmap(QSize(side, side) * ratio);
            // Set before the painter opens, so drawShape works in logical units; at ratio 2 the
            // pixmap is 50 device pixels wide but is still drawn as 25.
            pieces.setDevicePixelRatio(ratio);
            pieces.fill(Qt::transparent);
            QPainter p(&pieces);
            drawShape(p, QRectF(0, 0, side, side));
        }
        return pieces;
    }

    void drawCard(QPainter& p) {
        const int w = width(), h = height(), s = kSlice;
        // Up to 24 pixels wide or high, the corners would leave no middle to stretch, so the shape
        // is drawn directly.
        if (w <= 2 * s || h <= 2 * s) {
            drawShape(p, QRectF(rect()));
            return;
        }
        const qreal ratio = devicePixelRatioF();
        const QPixmap& pieces = cardPieces(ratio);
        // Source rectangles count the pixmap's device pixels, while targets are logical; at ratio
        // 2 a piece starting at 13 is read from 26.
        auto source = [ratio](int x, int y, int width, int height) {
            return QRectF(x * ratio, y * ratio, width * ratio, height * ratio);
        };
        const int far = s + 1;  // where the far corners start in the pieces
        // The nine targets must meet without overlapping: the colours are translucent, and a pixel
        // painted twice would come out lighter.
        p.drawPixmap(QRectF(0, 0, s, s), pieces, source(0, 0, s, s));
        p.drawPixmap(QRectF(w - s, 0, s, s), pieces, source(far, 0, s, s));
        p.drawPixmap(QRectF(0, h - s, s, s), pieces, source(0, far, s, s));
        p.drawPixmap(QRectF(w - s, h - s, s, s), pieces, source(far, far, s, s));
        p.drawPixmap(QRectF(s, 0, w - 2 * s, s), pieces, source(s, 0, 1, s));
        p.drawPixmap(QRectF(s, h - s, w - 2 * s, s), pieces, source(s, far, 1, s));
        p.drawPixmap(QRectF(0, s, s, h - 2 * s), pieces, source(0, s, s, 1));
        p.drawPixmap(QRectF(w - s, s, s, h - 2 * s), pieces, source(far, s, s, 1));
        // Must stay the same colour as the brush in drawShape, or the middle would stand out from
        // the edges.
        p.fillRect(QRect(s, s, w - 2 * s, h - 2 * s), Theme::white(0.045));
    }

private:
    QVBoxLayout* box_;
};

namespace {

constexpr int kRowHeight = 36;

QHBoxLayout* rowLayout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 6, 14, 6);
    layout->setSpacing(10);
    row->setMinimumHeight(kRowHeight);
    return layout;
}

// The label takes all the width the control leaves, which pushes the control to the right edge,
// and wraps when that is too little.
QLabel* rowLabel(const QString& text) {
    QLabel* label = SettingsStyle::label(text);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

}  // namespace

SettingsForm::SettingsForm(Preferences& prefs, QWidget* parent) : QScrollArea(parent), prefs_(prefs) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsFormContent"));
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(24, 16, 24, 24);
    column_->setSpacing(6);
    setWidget(content);
    // Preference signals fire before the value is stored: redraw on a later turn.
    willChange_ = prefs_.willChange().subscribe([this] { scheduleRefresh(); });
}

SettingsForm::~SettingsForm() = default;

// The new card becomes the target of later rows. The extra gap comes only before the second and
// later cards.
void SettingsForm::section(const QString& header) {
    if (group_) column_->addSpacing(14);
    if (!header.isEmpty()) {
        QLabel* title = SettingsStyle::label(header, SettingsStyle::Text::headline);
        title->setContentsMargins(4, 0, 0, 2);
        column_->addWidget(title);
    }
    group_ = new SettingsGroup(widget());
    column_->addWidget(group_);
}

// The text goes into the column, not the card, and does not close the group: a row added
// afterwards still lands in the card above this text.
QLabel* SettingsForm::footer(const QString& text) {
    QLabel* label = SettingsStyle::label(text, SettingsStyle::Text::caption);
    label->setWordWrap(true);
    label->setContentsMargins(4, 2, 4, 0);
    column_->addWidget(label);
    return label;
}

// Placed wherever the column has got to, so it has to be called before the first section to stand
// above the cards.
QLabel* SettingsForm::intro(const QString& text) {
    QLabel* label = SettingsStyle::label(text, SettingsStyle::Text::secondary);
    label->setWordWrap(true);
    label->setContentsMargins(4, 0, 4, 6);
    column_->addWidget(label);
    return label;
}

// Rows added before any section get an untitled card. The card's layout takes the row as a child,
// so the card then owns it.
QWidget* SettingsForm::addRow(QWidget* row) {
    if (!group_) section();
    group_->box()->addWidget(row);
    return row;
}

QWidget* SettingsForm::labeledRow(const QString& label, QWidget* control) {
    auto* row = new QWidget;
    QHBoxLayout* layout = rowLayout(row);
    QLabel* title = rowLabel(label);
    layout->addWidget(title, 1);
    if (control) layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    // A null control just leaves the label without a buddy. With a buddy, an '&' in the text marks
    // a mnemonic, and SettingsLabel leaves such text to QLabel to paint.
    title->setBuddy(control);
    return addRow(row);
}

QCheckBox* SettingsForm::toggle(const QString& label, PrefBinding<bool> binding) {
    auto* box = new SettingsSwitch;
    box->setObjectName(QString::fromStdString(binding.key));
    box->setAccessibleName(label);
    labeledRow(label, box);
    // clicked: the user's change only, never a redraw.
    connect(box, &QCheckBox::clicked, this, [binding](bool on) { binding.set(on); });
    onRefresh([box, binding] {
        // Keeps the checkbox's other signals, such as toggled, from firing on a redraw.
        const QSignalBlocker blocker(box);
        box->setChecked(binding.get());
    });
    return box;
}

QSlider* SettingsForm::slider(const QString& label, PrefBinding<double> binding, double minimum, double maximum,
                              double step, std::function<QString(double)> valueText, int valueWidth) {
    auto* row = new QWidget;
    QHBoxLayout* layout = rowLayout(row);
    layout->addWidget(rowLabel(label), 1);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QString::fromStdString(binding.key));
    // The slider counts whole steps from the minimum. From 0.5 to 2.0 by 0.25 gives 6 steps, and
    // position 3 means 1.25. Step 0 splits the range into 1000 parts, which needs a maximum above
    // the minimum.
    double unit = step > 0 ? step : (maximum - minimum) / 1000.0;
    int steps = static_cast<int>(std::lround((maximum - minimum) / unit));
    slider->setRange(0, steps);
    // A fixed width, so the sliders of a pane line up whatever their labels.
    slider->setFixedWidth(220);
    layout->addWidget(slider);
    QLabel* value = nullptr;
    if (valueText) {
        value = SettingsStyle::label(QString(), SettingsStyle::Text::secondary);
        SettingsStyle::setKind(value, SettingsStyle::Text::monospaced);
        // Has to follow setKind, which sets the monospaced kind to full white; this dims it to 60
        // percent.
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 153));
        value->setPalette(palette);
        value->setFixedWidth(valueWidth);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(value);
    }
    addRow(row);
    // The clamp matters when the range is no multiple of the step: 0 to 1 by 0.35 rounds to 3
    // steps, and position 3 would be 1.05 without it.
    auto toValue = [=](int position) { return std::clamp(minimum + position * unit, minimum, maximum); };
    connect(slider, &QSlider::valueChanged, this, [binding, toValue](int position) { binding.set(toValue(position)); });
    onRefresh([=] {
        double now = binding.get();
        // Clamping passes NaN through, and rounding that to an integer has no defined result, so a
        // value that is not finite shows as the minimum.
        double shown = std::isfinite(now) ? std::clamp(now, minimum, maximum) : minimum;
        // Without the blocker, valueChanged would store the rounded position. A stored 0.33 on a
        // 0.25 grid from 0 sits at position 1, yet stays 0.33 in the store and in the text.
        const QSignalBlocker blocker(slider);
        slider->setValue(static_cast<int>(std::lround((shown - minimum) / unit)));
        if (value) value->setText(valueText(shown));
    });
    return slider;
}

QSpinBox* SettingsForm::stepper(const QString& label, PrefBinding<int64_t> binding, int minimum, int maximum, int step,
                                const QString& suffix) {
    auto* box = new SettingsStepper;
    box->setObjectName(QString::fromStdString(binding.key));
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    box->setAlignment(Qt::AlignRight);
    // Typing 120 reports one change when the entry is finished, instead of storing 1 and 12 on the
    // way.
    box->setKeyboardTracking(false);
    labeledRow(label, box);
    connect(box, &QSpinBox::valueChanged, this, [binding](int value) { binding.set(value); });
    onRefresh([=] {
        const QSignalBlocker blocker(box);
        // Clamped as 64 bits before the cast, so a stored 5000000000 shows the maximum instead of
        // a wrapped number. The blocker keeps the clamped value out of the store.
        box->setValue(static_cast<int>(std::clamp<int64_t>(binding.get(), minimum, maximum)));
    });
    return box;
}

QLabel* SettingsForm::note(const QString& text) {
    auto* row = new QWidget;
    QHBoxLayout* layout = rowLayout(row);
    layout->setContentsMargins(14, 6, 14, 9);
    // Lifts the minimum height set by rowLayout, so a single line of small text makes a low row.
    row->setMinimumHeight(0);
    QLabel* label = SettingsStyle::label(text, SettingsStyle::Text::caption);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    addRow(row);
    return label;
}

QLabel* SettingsForm::valueRow(const QString& label, std::function<QString()> value) {
    QLabel* shown = SettingsStyle::label(QString(), SettingsStyle::Text::secondary);
    labeledRow(label, shown);
    onRefresh([shown, value] { shown->setText(value()); });
    return shown;
}

QWidget* SettingsForm::warning(const QString& text, QPushButton* button) {
    auto* row = new QWidget;
    QHBoxLayout* layout = rowLayout(row);
    auto* icon = new QLabel;
    // Rendered once, at the pixel ratio the form has while it is being built.
    icon->setPixmap(Symbols::pixmap("exclamationmark.triangle.fill", 15, SettingsStyle::orange(), devicePixelRatioF()));
    icon->setFixedWidth(18);
    layout->addWidget(icon, 0, Qt::AlignTop);
    QLabel* label = SettingsStyle::label(text, SettingsStyle::Text::caption);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SettingsStyle::orange());
    label->setPalette(palette);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    if (button) layout->addWidget(button);
    return addRow(row);
}

QWidget* SettingsForm::buttonRow(const std::vector<QWidget*>& left, const std::vector<QWidget*>& right) {
    auto* row = new QWidget;
    QHBoxLayout* layout = rowLayout(row);
    for (QWidget* w : left) layout->addWidget(w);
    // The stretch keeps the two sets apart, and with one list empty it still holds the other at
    // its own side.
    layout->addStretch(1);
    for (QWidget* w : right) layout->addWidget(w);
    return addRow(row);
}

// Call it last: anything added to the column later would land below the stretch.
void SettingsForm::finish() {
    column_->addStretch(1);
    refreshNow();
}

// Runs the refresher at once, so whatever it uses must already be set up. It is then kept as long
// as the form, so widgets it captures by pointer must live that long too.
void SettingsForm::onRefresh(std::function<void()> refresh) {
    refresh();
    refreshers_.push_back(std::move(refresh));
}

// The condition is applied immediately, so put the widget into the form first: showing a widget
// without a parent opens it as a window.
void SettingsForm::showWhen(QWidget* widget, std::function<bool()> condition) {
    onRefresh([widget, condition] { widget->setVisible(condition()); });
}

void SettingsForm::enableWhen(QWidget* widget, std::function<bool()> condition) {
    onRefresh([widget, condition] { widget->setEnabled(condition()); });
}

void SettingsForm::refreshNow() {
    // Cleared before the loop, so a refresher that changes a setting can schedule another pass.
    // Refreshers must not register new ones, as growing the vector would invalidate this
    // iteration.
    refreshPending_ = false;
    for (const auto& refresh : refreshers_) refresh();
    if (widget()) widget()->update();
}

void SettingsForm::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    refreshNow();
}

// Several changes in one turn of the event loop share a single refresh. The zero timer fires after
// the current handler returns, and with the form as its context it is dropped if the form is
// destroyed first.
void SettingsForm::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] { refreshNow(); });
}

}  // namespace brimlet
