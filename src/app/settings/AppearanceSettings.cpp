/*
 * Builds the form for panel size, accent and the simulated brimlet. Controls write straight to the
 * preferences when clicked, and the refresh callbacks copy the stored values back to the controls,
 * so the preferences are the only source of what is selected. The size buttons and the swatches
 * are matched to their enum values in two different ways, which matters when a case is added.
 */
#include "app/settings/AppearanceSettings.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <cmath>

#include "app/kit/SettingsStyle.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {

QString raw(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One accent swatch: a 20-point circle; the chosen one has a ring 3 points outside it.
class AccentSwatch : public QAbstractButton {
public:
    // The fixed 30-point box leaves room for the ring, so choosing a swatch doesn't move its
    // neighbours.
    AccentSwatch(AccentChoice choice, QWidget* parent) : QAbstractButton(parent), choice_(choice) {
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString::fromStdString(AccentChoiceInfo::title(choice)));
        setObjectName(QStringLiteral("accent.") + raw(rawValue(choice)));
    }
    void setCurrent(bool current) {
        current_ = current;
        // This only schedules a repaint. The ring appears when the event loop delivers the paint
        // event.
        update();
    }
    bool isCurrent() const { return current_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        RGBColor c = AccentChoiceInfo::color(choice_);
        // The circle covers 5 to 25 in the 30-point box. The ring's path runs 3 points outside it,
        // from 2 to 28, and its 2-point pen reaches from 1 to 29, so nothing is clipped.
        QRectF circle(5, 5, 20, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(c.red, c.green, c.blue));
        p.drawEllipse(circle);
        // For a swatch that isn't current the ring is still drawn, but with alpha 0, which leaves
        // it invisible.
        QColor ring(255, 255, 255, current_ ? 230 : 0);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(-3, -3, 3, 3));
    }

private:
    AccentChoice choice_;
    bool current_ = false;
};

}  // namespace

AppearanceSettings::AppearanceSettings(Preferences& p, QWidget* parent) : SettingsForm(p, parent) {
    Preferences& prefs = this->prefs();
    section(QStringLiteral("Size"));
    // A segmented control of the three sizes.
    auto* segments = new QWidget;
    segments->setObjectName(QStringLiteral("panelSize"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    auto* group = new QButtonGroup(segments);
    for (PanelSize size : allCases<PanelSize>()) {
        QString title = raw(rawValue(size));
        // The label is the raw value with its first letter in upper case, so a raw value must not
        // be empty.
        title[0] = title[0].toUpper();
        auto* segment = new QPushButton(title);
        segment->setObjectName(raw(rawValue(size)));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setMinimumWidth(78);
        // The rounded outer corners go to these two named cases and not to the first and last
        // positions. A size added before compact or after large would need a change here.
        bool first = size == PanelSize::compact, last = size == PanelSize::large;
        segment->setStyleSheet(
            QStringLiteral("QPushButton { border-radius: 0; border-top-left-radius: %1px; border-bottom-left-radius: "
                           "%1px; border-top-right-radius: %2px; border-bottom-right-radius: %2px; }"
                           "QPushButton:checked { background: #0a84ff; }")
                .arg(first ? 6 : 0)
                .arg(last ? 6 : 0));
        // The enum value is the button's id in the group, which lets the refresh callback go from
        // the stored size to its button without a search.
        group->addButton(segment, static_cast<int>(size));
        segmentRow->addWidget(segment);
        connect(segment, &QPushButton::clicked, this, [&prefs, size] { prefs.setPanelSize(size); });
    }
    labeledRow(QStringLiteral("Open brimlet size"), segments);
    onRefresh([group, &prefs] {
        // The group is exclusive by default, so checking this button unchecks the previous one.
        // setChecked() doesn't emit clicked, so showing the stored size doesn't write it back to
        // the preferences.
        if (QAbstractButton* current = group->button(static_cast<int>(prefs.panelSize()))) {
            const QSignalBlocker blocker(group);
            current->setChecked(true);
        }
    });

    section(QStringLiteral("Accent"));
    auto* swatches = new QWidget;
    auto* swatchRow = new QHBoxLayout(swatches);
    swatchRow->setContentsMargins(0, 0, 0, 0);
    swatchRow->setSpacing(0);  // 8 points between the circles: the 30-point boxes hold the rings
    std::vector<AccentSwatch*> all;
    for (AccentChoice choice : allCases<AccentChoice>()) {
        auto* swatch = new AccentSwatch(choice, swatches);
        all.push_back(swatch);
        swatchRow->addWidget(swatch);
        connect(swatch, &QAbstractButton::clicked, this, [&prefs, choice] { prefs.setAccent(choice); });
    }
    labeledRow(QStringLiteral("Accent color"), swatches);
    // The vector of pointers is copied into the callback; the swatches themselves belong to their
    // parent widget. A swatch is current when its position equals the number of the stored accent,
    // so the enum must count up from 0 in the order that allCases gives. With accent 2, only the
    // third swatch gets the ring.
    onRefresh([all, &prefs] {
        for (size_t i = 0; i < all.size(); ++i) all[i]->setCurrent(static_cast<size_t>(prefs.accent()) == i);
    });
    toggle(QStringLiteral("Tint with album artwork colors"), BRIMLET_PREF(prefs, tintWithArtwork, TintWithArtwork));
    toggle(QStringLiteral("Show audio visualizer"), BRIMLET_PREF(prefs, showVisualizer, ShowVisualizer));

    section(QStringLiteral("Simulated brimlet"));
    // The width goes from 120 to 280 in steps of 5. The label drops any fraction instead of
    // rounding, so a stored 187.9 would read "187 pt".
    slider(
        QStringLiteral("Width"), BRIMLET_PREF(prefs, simulatedBrimletWidth, SimulatedBrimletWidth), 120, 280, 5,
        [](double v) { return QString::number(static_cast<long long>(std::trunc(v))) + QStringLiteral(" pt"); }, 52);
    toggle(QStringLiteral("Show the simulated brimlet when idle"),
           BRIMLET_PREF(prefs, showIdleSimulatedBrimlet, ShowIdleSimulatedBrimlet));
    note(
        QStringLiteral("When off, the simulated brimlet only appears while hovering, playing media or showing a "
                       "live activity."));
    finish();
}

}  // namespace brimlet
