/*
 * Builds the Focus tab and keeps its widgets in step with the timer. The set-up choices live in
 * minutes_ and stopwatch_; refreshSetup() shows them and startTimer() hands them to the
 * controller. The running session's buttons call the controller directly, and its engineChanged
 * and nowChanged signals lead back to refresh(), which reads the engine and picks the page to
 * show. Both pages must exist before the first refresh(), since it uses their widgets without null
 * checks.
 */
#include "app/focus/FocusPane.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

#include "app/focus/FocusController.h"
#include "app/focus/FocusRing.h"
#include "app/focus/FocusSoundPlayer.h"
#include "app/focus/FocusToolsBar.h"
#include "app/focus/InsightsCard.h"
#include "app/kit/BrimletIconButton.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {

// Style sheets take the alpha as a fraction, so white at 0.35 becomes "rgba(255,255,255,0.350)". A
// plain %4 is filled in the C locale, which keeps the decimal point whatever the user's language.
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// The rounded card behind the ring and the controls.
class Card : public QWidget {
public:
    // Lets the pane behind show through at the corners, outside the rounded shape.
    explicit Card(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PanelStyle::drawCard(p, QRectF(rect()));
    }
};

// Plain text on at most two lines, the second elided.
class ClampedTitle : public QWidget {
public:
    explicit ClampedTitle(QWidget* parent) : QWidget(parent) {
        font_ = PanelStyle::font(14, QFont::DemiBold);
        // With the Maximum policy the height hint is also the upper limit, so a layout cannot
        // stretch the title; the height-for-width flag lets a narrower column ask for a second
        // line.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Maximum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setText(const QString& text) {
        // refresh() passes the title on every tick; returning early for the same text avoids
        // laying out the column once a second.
        if (text == text_) return;
        text_ = text;
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    // The height depends on how the text wraps at the current width, rounded up because a widget's
    // size is whole pixels and rounding down could cut the last line.
    QSize sizeHint() const override { return {120, static_cast<int>(std::ceil(linesHeight(lines(width()))))}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return static_cast<int>(std::ceil(linesHeight(lines(w)))); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::white);
        p.setFont(font_);
        QFontMetricsF metrics(font_);
        double y = 0;
        // Lines are stacked by the same font height that linesHeight() multiplies, so the painted
        // block fits the height asked for.
        for (const QString& line : lines(width())) {
            p.drawText(QRectF(0, y, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.height();
        }
    }

private:
    double linesHeight(const QStringList& l) const {
        // An empty title has no lines but still takes the height of one, so the controls below do
        // not jump.
        return QFontMetricsF(font_).height() * std::max<qsizetype>(1, l.size());
    }
    // Wraps the text for the given width into at most two strings; measuring and painting both use
    // it, so they agree on the breaks. A width of zero or less, or an empty text, gives an empty
    // list.
    QStringList lines(int width) const {
        QStringList out;
        if (width <= 0 || text_.isEmpty()) return out;
        QTextLayout layout(text_, font_);
        QTextOption option;
        // Breaks between words where possible and inside a word that is wider than the line, so
        // one long word cannot run out of the widget.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (int n = 0; n < 2; ++n) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            QString part = text_.mid(line.textStart(), line.textLength());
            // Text is left over when the second line ends before the text does. With 50 characters
            // and lines of 20 each, 20 + 20 < 50, so everything from character 20 on is elided to
            // the width instead of showing characters 20 to 39 with no sign of the rest.
            // simplified() turns line breaks into spaces first, as the result must be one line.
            if (n == 1 && line.textStart() + line.textLength() < text_.size())
                part = QFontMetricsF(font_).elidedText(text_.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            // Drops the space at which the line was broken.
            out << part.trimmed();
        }
        layout.endLayout();
        return out;
    }

    QString text_;
    QFont font_;
};

// A symbol before the title, in the title's colour.
void setSymbol(PillButton& button, std::string_view symbol) {
    // The colour is read at this moment and goes into the icon, so callers set the button's tint
    // and prominence first.
    button.setIcon(Symbols::icon(symbol, button.textColor()));
    button.setIconSize(QSize(12, 12));
    // An icon cannot tell which symbol it was made from, so the name is kept as a property. The
    // size is passed because a string_view need not end in a null character.
    button.setProperty("symbol", QString::fromUtf8(symbol.data(), static_cast<int>(symbol.size())));
}

QString checkBoxStyle() {
    // %3 stands twice in the text and both places get the same orange, so a checked box is filled
    // up to its border.
    return QStringLiteral(
               "QCheckBox { color: white; font-size: 11.5px; spacing: 5px; }"
               "QCheckBox::indicator { width: 12px; height: 12px; border-radius: 3px; border: 1px solid %1;"
               " background: %2; }"
               "QCheckBox::indicator:checked { background: %3; border: 1px solid %3; }")
        .arg(rgba(Theme::white(0.35)), rgba(Theme::white(0.06)), PanelStyle::systemOrange().name());
}

}  // namespace

// The pane keeps references to the controller, the player and the preferences, which must outlive
// it; keepAwake is just passed on to the tools bar.
FocusPane::FocusPane(FocusController& focus, FocusSoundPlayer& sounds, KeepAwakeController& keepAwake,
                     Preferences& prefs, QWidget* parent)
    : QWidget(parent), focus_(focus), sounds_(sounds), prefs_(prefs) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);

    auto* card = new Card(this);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 12, 12, 12);
    cardRow->setSpacing(14);
    auto* ringColumn = new QVBoxLayout;
    ringColumn->setSpacing(6);
    ring_ = new FocusRing(focus_, 100, 7, card);
    toolsBar_ = new FocusToolsBar(sounds_, keepAwake, prefs_, card);
    // Equal stretches above and below keep the ring and the tools bar centred as a group.
    ringColumn->addStretch(1);
    ringColumn->addWidget(ring_, 0, Qt::AlignHCenter);
    ringColumn->addWidget(toolsBar_, 0, Qt::AlignHCenter);
    ringColumn->addStretch(1);
    cardRow->addLayout(ringColumn);

    auto* controlsColumn = new QVBoxLayout;
    controlsColumn->setSpacing(6);
    controls_ = new QStackedLayout;
    // The pages start as children of the pane; Qt moves them to the card when their column joins
    // the card's layout.
    setup_ = makeSetupControls();
    active_ = makeActiveControls();
    controls_->addWidget(setup_);
    controls_->addWidget(active_);
    controlsColumn->addStretch(1);
    controlsColumn->addLayout(controls_);
    controlsColumn->addStretch(1);
    soundProblem_ = new QLabel(card);
    // The message carries a reason from the audio output; as plain text, any markup in it is shown
    // literally.
    soundProblem_->setTextFormat(Qt::PlainText);
    soundProblem_->setWordWrap(true);
    // The message wraps within the column instead of widening the card.
    soundProblem_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    soundProblem_->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;").arg(rgba(Theme::tertiary())));
    controlsColumn->addWidget(soundProblem_);
    cardRow->addLayout(controlsColumn, 1);
    row->addWidget(card, 1);

    insights_ = new InsightsCard(focus_, this);
    row->addWidget(insights_);

    // Pausing and resuming change the texts as well as the page, so each change of the engine runs
    // the whole refresh; whether it is animated does not matter here.
    connect(&focus_, &FocusController::engineChanged, this, [this](bool) { refresh(); });
    connect(&focus_, &FocusController::nowChanged, this, [this] { refresh(); });
    // The player emits playingChanged after a failed start too, with problem() already set, so
    // this one connection both shows and clears the message.
    connect(&sounds_, &FocusSoundPlayer::playingChanged, this, [this] { refreshSoundProblem(); });
    // Signals report later changes only; these calls show the state at construction, which may be
    // a session already running.
    refresh();
    refreshSetup();
    refreshSoundProblem();
}

QWidget* FocusPane::makeSetupControls() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    labelField_ = new QLineEdit(box);
    labelField_->setPlaceholderText(QStringLiteral("What are you focusing on?"));
    labelField_->setFrame(false);
    labelField_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: white; border: none;"
                                              " border-radius: 8px; padding: 5px 8px; font-size: 12.5px;"
                                              " selection-background-color: %2; }")
                                   .arg(rgba(Theme::white(0.07)), PanelStyle::systemOrange().name()));
    QPalette palette = labelField_->palette();
    palette.setColor(QPalette::PlaceholderText, Theme::tertiary());
    labelField_->setPalette(palette);
    // Return in the label field does the same as the Start button.
    connect(labelField_, &QLineEdit::returnPressed, this, [this] { startTimer(); });
    column->addWidget(labelField_);

    auto* presetRow = new QHBoxLayout;
    presetRow->setSpacing(4);
    for (size_t i = 0; i < presets.size(); ++i) {
        auto* button = new PillButton(QString::number(presets[i]) + QStringLiteral("m"), box);
        button->setTint(PanelStyle::systemOrange());
        // The index is captured by value because the loop variable is gone by the time of a click.
        // Choosing a preset also leaves stopwatch mode. The minutes skip setMinutes() and its
        // clamp, which holds because each preset lies within 1 to 240.
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            minutes_ = presets[i];
            stopwatch_ = false;
            refreshSetup();
        });
        presetButtons_[i] = button;
        presetRow->addWidget(button);
    }
    presetRow->addStretch(1);
    column->addLayout(presetRow);

    auto* lengthRow = new QHBoxLayout;
    lengthRow->setSpacing(8);
    stepper_ = new QWidget(box);
    auto* stepperRow = new QHBoxLayout(stepper_);
    stepperRow->setContentsMargins(0, 0, 0, 0);
    stepperRow->setSpacing(4);
    stepperLabel_ = new QLabel(stepper_);
    stepperLabel_->setTextFormat(Qt::PlainText);
    stepperLabel_->setMinimumWidth(52);
    auto* down = new BrimletIconButton("minus", 20, stepper_);
    auto* up = new BrimletIconButton("plus", 20, stepper_);
    for (BrimletIconButton* b : {down, up}) b->setTint(Qt::white);
    down->setToolTip(QStringLiteral("5 minutes less"));
    up->setToolTip(QStringLiteral("5 minutes more"));
    // The steps go through setMinutes(), which clamps at the ends: from 5, minus gives 0 and so 1,
    // and plus then gives 6, not 5.
    connect(down, &QAbstractButton::clicked, this, [this] { setMinutes(minutes_ - minuteStep); });
    connect(up, &QAbstractButton::clicked, this, [this] { setMinutes(minutes_ + minuteStep); });
    stepperRow->addWidget(stepperLabel_);
    stepperRow->addWidget(down);
    stepperRow->addWidget(up);
    lengthRow->addWidget(stepper_);
    stopwatchBox_ = new QCheckBox(QStringLiteral("Stopwatch"), box);
    stopwatchBox_->setStyleSheet(checkBoxStyle());
    stopwatchBox_->setCursor(Qt::PointingHandCursor);
    // toggled also fires when refreshSetup() sets the box from code; the nested call finds box and
    // stopwatch_ equal and ends there.
    connect(stopwatchBox_, &QCheckBox::toggled, this, [this](bool on) { setStopwatch(on); });
    lengthRow->addWidget(stopwatchBox_);
    lengthRow->addStretch(1);
    column->addLayout(lengthRow);

    startButton_ = new PillButton(QStringLiteral("Start"), box);
    startButton_->setTint(PanelStyle::systemOrange());
    startButton_->setProminent(true);
    setSymbol(*startButton_, "play.fill");
    connect(startButton_, &QAbstractButton::clicked, this, [this] { startTimer(); });
    column->addWidget(startButton_, 0, Qt::AlignLeft);
    column->addStretch(1);
    return box;
}

QWidget* FocusPane::makeActiveControls() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    title_ = new ClampedTitle(box);
    column->addWidget(title_);
    status_ = new QLabel(box);
    status_->setTextFormat(Qt::PlainText);
    status_->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(rgba(Theme::secondary())));
    column->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    pauseButton_ = new PillButton(QStringLiteral("Pause"), box);
    pauseButton_->setTint(PanelStyle::systemOrange());
    pauseButton_->setProminent(true);
    // The button's own text is left alone here; refresh() sets it once the controller signals the
    // new phase.
    connect(pauseButton_, &QAbstractButton::clicked, this, [this] { focus_.togglePause(); });
    addFiveButton_ = new PillButton(QStringLiteral("+5 min"), box);
    addFiveButton_->setTint(Qt::white);
    connect(addFiveButton_, &QAbstractButton::clicked, this, [this] { focus_.addFiveMinutes(); });
    stopButton_ = new BrimletIconButton("stop.fill", 28, box);
    stopButton_->setTint(Qt::white);
    stopButton_->setToolTip(QStringLiteral("Stop and save"));
    connect(stopButton_, &QAbstractButton::clicked, this, [this] { focus_.finish(); });
    buttons->addWidget(pauseButton_);
    buttons->addWidget(addFiveButton_);
    buttons->addWidget(stopButton_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return box;
}

void FocusPane::setMinutes(int minutes) {
    // Out-of-range values are pulled to the nearest limit rather than refused: -4 becomes 1 and
    // 300 becomes 240.
    minutes_ = std::clamp(minutes, minimumMinutes, maximumMinutes);
    refreshSetup();
}

void FocusPane::setStopwatch(bool on) {
    stopwatch_ = on;
    refreshSetup();
}

void FocusPane::startTimer() {
    // A length of 0 is how the controller is asked for a stopwatch; a countdown is at least 1
    // here, so the two cannot be confused.
    double length = stopwatch_ ? 0.0 : static_cast<double>(minutes_);
    QString text = labelField_->text();
    std::optional<std::string> label;
    // An empty field is passed as no label, not as an empty one, so refresh() falls back to
    // "Focusing" or "Stopwatch" for the title.
    if (!text.isEmpty()) label = text.toStdString();
    focus_.start(length, label);
    labelField_->clear();
}

QString FocusPane::titleText() const {
    // title_ is declared as a plain QWidget because ClampedTitle is local to this source file; the
    // cast holds as makeActiveControls() creates nothing else for it.
    return static_cast<ClampedTitle*>(title_)->text();
}

QString FocusPane::statusText() const {
    return status_->text();
}

bool FocusPane::showsSetupControls() const {
    return controls_->currentWidget() == setup_;
}

void FocusPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the pane is shown the length returns to the preferred default, replacing minutes
    // chosen earlier, while the stopwatch choice stays. The value is clamped as 64 bits before it
    // is narrowed, so a huge preference becomes 240 instead of wrapping to some other int.
    setMinutes(static_cast<int>(std::clamp<int64_t>(prefs_.focusDefaultMinutes(), minimumMinutes, maximumMinutes)));
}

void FocusPane::refresh() {
    const FocusTimerEngine& engine = focus_.engine();
    if (!engine.isActive()) {
        // The running controls keep their last texts while hidden; they are set again before the
        // next session uses them.
        controls_->setCurrentWidget(setup_);
        return;
    }
    controls_->setCurrentWidget(active_);
    bool stopwatch = engine.mode == FocusMode::stopwatch;
    bool paused = engine.phase == FocusTimerEngine::Phase::paused;
    // The user's label wins in both modes; the mode decides just the fallback.
    QString title = engine.label ? QString::fromStdString(*engine.label)
                                 : (stopwatch ? QStringLiteral("Stopwatch") : QStringLiteral("Focusing"));
    static_cast<ClampedTitle*>(title_)->setText(title);
    status_->setText(paused ? QStringLiteral("Paused")
                            : (stopwatch ? QStringLiteral("Counting up") : QStringLiteral("Stay with it.")));
    pauseButton_->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    setSymbol(*pauseButton_, paused ? "play.fill" : "pause.fill");
    // A stopwatch has no end to move, so the button is hidden for it.
    addFiveButton_->setVisible(!stopwatch);
}

void FocusPane::refreshSetup() {
    // At most one preset stands out: 45 marks the third, 30 marks none, and in stopwatch mode none
    // is marked even when the minutes match.
    for (size_t i = 0; i < presets.size(); ++i) presetButtons_[i]->setProminent(!stopwatch_ && minutes_ == presets[i]);
    stepperLabel_->setText(QString::number(minutes_) + QStringLiteral(" min"));
    QColor labelColor = stopwatch_ ? Theme::tertiary() : QColor(Qt::white);
    stepperLabel_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11.5px; font-weight: 500;").arg(rgba(labelColor)));
    // Stopwatch mode disables the stepper but leaves minutes_ alone, so switching back offers the
    // same length again.
    stepper_->setEnabled(!stopwatch_);
    for (auto* button : stepper_->findChildren<BrimletIconButton*>())
        button->setTint(stopwatch_ ? Theme::tertiary() : QColor(Qt::white));
    // Needed when stopwatch_ changed in code, as with a preset. setChecked() emits toggled, which
    // calls setStopwatch() and this method once more; the comparison ends that round.
    if (stopwatchBox_->isChecked() != stopwatch_) stopwatchBox_->setChecked(stopwatch_);
}

void FocusPane::refreshSoundProblem() {
    const auto& problem = sounds_.problem();
    soundProblem_->setText(
        problem ? QStringLiteral("Ambient sound unavailable \u00B7 ") + QString::fromStdString(*problem) : QString());
    // Hidden, the label takes no room in the column. The message stays until a later start
    // succeeds, as stopping the sound does not reset the problem.
    soundProblem_->setVisible(problem.has_value());
}

}  // namespace brimlet
