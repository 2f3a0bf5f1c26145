/*
 * Shows the weather either as a painted report or as a set-up card made of child widgets, and
 * switches between them on the service's changed signal. The report has no widgets of its own:
 * each paint reads the service's current report and lays out the text from font metrics. Being
 * shown asks the service for an unforced refresh, whose result comes back through the same signal.
 * The service is held by reference and must outlive the widget.
 */
#include "app/weather/WeatherWidget.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/SectionTitle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/weather/WeatherService.h"
#include "app/weather/WeatherTint.h"
#include "core/weather/WeatherCondition.h"
#include "core/weather/WeatherFormat.h"

namespace brimlet {

namespace {

// Passes the length because a string_view need not end in a null character.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString degrees(double value) {
    return QString::fromStdString(WeatherFormat::degrees(value));
}

// Qt takes the first family that is installed, so the panel's own font remains the last resort
// when neither rounded one is there.
QFont roundedFont(double size, QFont::Weight weight) {
    QFont f = PanelStyle::font(size, weight);
    f.setFamilies({QStringLiteral("Nunito"), QStringLiteral("Quicksand"), f.family()});
    return f;
}

// Leaves its font and pen set on the painter, so whatever is drawn next must set its own.
void drawSymbol(QPainter& p, std::string_view name, const QRectF& frame, double size) {
    p.setFont(Symbols::font(size));
    p.setPen(WeatherTint::forSymbol(name));
    p.drawText(frame, Qt::AlignCenter, Symbols::text(name));
}

// One line of plain text, elided to the width.
void drawLine(QPainter& p, const QRectF& rect, const QString& line, const QFont& font, const QColor& color,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    p.setFont(font);
    p.setPen(color);
    QFontMetricsF metrics(font);
    p.drawText(rect, alignment, metrics.elidedText(line, Qt::ElideRight, rect.width()));
}

}  // namespace

WeatherWidget::WeatherWidget(WeatherService& weather, std::function<void()> openSettings, QWidget* parent,
                             const Calendar& calendar)
    : QWidget(parent),
      weather_(weather),
      openSettings_(std::move(openSettings)),
      hourFormat_(DateFormat::fromTemplate("j", calendar)) {
    setAttribute(Qt::WA_TranslucentBackground);

    // This child sits in no layout of the widget; resizeEvent gives it its size. The stretches
    // above and below keep the message and button centred in the space under the title.
    setup_ = new QWidget(this);
    auto* column = new QVBoxLayout(setup_);
    column->setContentsMargins(inset + 4, inset + 2, inset + 4, inset + 2);
    column->setSpacing(6);
    column->addWidget(makeSectionTitle(QStringLiteral("Weather")));
    column->addStretch(1);
    setupMessage_ = new QLabel(setup_);
    setupMessage_->setTextFormat(Qt::PlainText);
    setupMessage_->setWordWrap(true);
    setupMessage_->setFont(PanelStyle::font(11));
    setupMessage_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::tertiary().name(QColor::HexArgb)));
    column->addWidget(setupMessage_);
    setupButton_ = new PillButton(QString(), setup_);
    setupButton_->setTint(Qt::white);
    setupButton_->setProminent(false);
    // Calling an empty std::function would throw, so without a callback the button does nothing.
    connect(setupButton_, &QAbstractButton::clicked, this, [this] {
        if (openSettings_) openSettings_();
    });
    column->addWidget(setupButton_, 0, Qt::AlignLeft);
    column->addStretch(1);

    connect(&weather_, &WeatherService::changed, this, &WeatherWidget::sync);
    sync();
}

// A report alone isn't enough: with location use off and no city chosen, the set-up card returns
// even if the service still holds a report.
bool WeatherWidget::showsReport() const {
    return weather_.report().has_value() && weather_.isConfigured();
}

// A failure takes precedence over the general prompt. Errors appear on this card only; the painted
// report doesn't show them.
QString WeatherWidget::setupMessage() const {
    if (const auto& error = weather_.errorText()) return QString::fromStdString(*error);
    return QStringLiteral("Choose a city, or use this computer's location.");
}

QString WeatherWidget::setupButtonTitle() const {
    return weather_.isConfigured() ? QStringLiteral("Settings") : QStringLiteral("Set Up");
}

// The set-up texts are renewed only when that card is visible. The repaint is needed in both
// cases, since the report is drawn straight onto this widget and may have changed while staying on
// show.
void WeatherWidget::sync() {
    bool report = showsReport();
    setup_->setVisible(!report);
    if (!report) {
        setupMessage_->setText(setupMessage());
        setupButton_->setText(setupButtonTitle());
        setupButton_->updateGeometry();
    }
    QWidget::update();
}

// Unforced, so opening the tab again and again doesn't fetch each time: the service waits until
// the last fetch is 1500 seconds, or 25 minutes, old.
void WeatherWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    weather_.refresh(false);
}

void WeatherWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setup_->setGeometry(rect());
}

// Tests every day because the coming hours can run past midnight. The range includes sunrise and
// excludes sunset: with 06:30 and 20:00, 06:30 is day and 20:00 is night. A day lacking either
// time can't match, and an hour that matches no day is night once any sunrise is known.
bool WeatherWidget::isDay(Date time, const WeatherReport& report) {
    if (report.days.empty()) return true;
    bool anySunrise = false;
    for (const auto& day : report.days) {
        if (day.sunrise) anySunrise = true;
        if (day.sunrise && day.sunset && *day.sunrise <= time && time < *day.sunset) return true;
    }
    return !anySunrise;
}

// Joining a list keeps the dot out when one part is missing: a place alone gives "Lisbon", and
// neither part gives an empty line.
QString WeatherWidget::placeLine() const {
    const auto& report = weather_.report();
    if (!report) return {};
    QStringList parts;
    if (report->place) parts << QString::fromStdString(*report->place);
    if (report->current.feelsLike) parts << QStringLiteral("Feels like ") + degrees(*report->current.feelsLike);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QStringList WeatherWidget::hourLabels() const {
    QStringList labels;
    const auto& report = weather_.report();
    if (!report) return labels;
    // The first hour is called "Now" whatever its time. A report with 3 hours gives 3 labels, one
    // with 12 gives 5.
    for (size_t i = 0; i < report->hours.size() && i < hourCells; ++i)
        labels << (i == 0 ? QStringLiteral("Now") : QString::fromStdString(hourFormat_.format(report->hours[i].time)));
    return labels;
}

std::optional<QString> WeatherWidget::precipitationText() const {
    const auto& report = weather_.report();
    if (!report) return std::nullopt;
    auto today = report->today();
    // The threshold itself counts: 20 is shown and 19 is not. A missing chance is treated like a
    // low one.
    if (!today || !today->precipitationChance || *today->precipitationChance < precipitationThreshold)
        return std::nullopt;
    return QString::number(*today->precipitationChance) + QStringLiteral("%");
}

void WeatherWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The card is drawn in both states, as the set-up widgets lie on top of it. The report is
    // dereferenced only after showsReport() has found one.
    PanelStyle::drawCard(p, QRectF(rect()));
    if (showsReport()) paintReport(p, *weather_.report());
}

void WeatherWidget::paintReport(QPainter& p, const WeatherReport& report) {
    // Leaves 12 at the sides and 10 above and below: a widget 200 wide has content from 12 to 188.
    QRectF content = QRectF(rect()).adjusted(inset + 2, inset, -(inset + 2), -inset);
    const auto& current = report.current;

    // Header: symbol, temperature over condition, today's range.
    double top = content.top();
    drawSymbol(p, WeatherCondition::symbol(current.code, current.isDay), QRectF(content.left(), top, 32, 34), 28);
    double textLeft = content.left() + 32 + 8;
    QFont temperatureFont = roundedFont(24, QFont::DemiBold);
    double temperatureHeight = QFontMetricsF(temperatureFont).height();
    QFont rangeFont = PanelStyle::font(10, QFont::DemiBold);
    auto today = report.today();
    // Stays 0 without a forecast for today, which gives the condition text the full width.
    double rangeWidth = 0;
    if (today) {
        QFontMetricsF metrics(rangeFont);
        rangeWidth = std::max(metrics.horizontalAdvance(QStringLiteral("H ") + degrees(today->high)),
                              metrics.horizontalAdvance(QStringLiteral("L ") + degrees(today->low)));
        // The 14 is room for the drop drawn further down, 13 wide with a gap of 1 before the
        // number. The two places must agree.
        if (auto chance = precipitationText())
            rangeWidth = std::max(rangeWidth, metrics.horizontalAdvance(*chance) + 14);
        // Keeps the condition text off the column. With content from 12 to 188 and a widest line
        // of 30, the column takes 34, the text starts at 52 and has 102 left.
        rangeWidth += 4;
    }
    double textWidth = content.right() - rangeWidth - textLeft;
    // The temperature is never elided: it may run under the range column's side.
    p.setFont(temperatureFont);
    p.setPen(Qt::white);
    p.drawText(QRectF(textLeft, top - 2, content.right() - textLeft, temperatureHeight),
               Qt::AlignLeft | Qt::AlignVCenter, degrees(current.temperature));
    QFont conditionFont = PanelStyle::font(10.5, QFont::Medium);
    double conditionTop = top - 2 + temperatureHeight - 3;
    p.setPen(Theme::secondary());
    PanelStyle::drawFittedText(p, QRectF(textLeft, conditionTop, textWidth, QFontMetricsF(conditionFont).height()),
                               text(WeatherCondition::describe(current.code)), conditionFont, 0.8,
                               Qt::AlignLeft | Qt::AlignVCenter);

    if (today) {
        double lineHeight = QFontMetricsF(rangeFont).height() + 1;
        QRectF line(content.right() - rangeWidth, top + 1, rangeWidth, lineHeight);
        auto right = Qt::AlignRight | Qt::AlignVCenter;
        drawLine(p, line, QStringLiteral("H ") + degrees(today->high), rangeFont, Theme::secondary(), right);
        line.translate(0, lineHeight);
        drawLine(p, line, QStringLiteral("L ") + degrees(today->low), rangeFont, Theme::secondary(), right);
        if (auto chance = precipitationText()) {
            line.translate(0, lineHeight);
            QColor cyan(50, 215, 235, static_cast<int>(255 * 0.9));
            QFontMetricsF metrics(rangeFont);
            double textWidthPx = metrics.horizontalAdvance(*chance);
            drawLine(p, line, *chance, rangeFont, cyan, right);
            // The drop takes the cyan pen that drawLine has just left on the painter. drawSymbol
            // would replace it with the fallback tint, as the drop isn't in the tint table.
            p.setFont(Symbols::font(11));
            p.drawText(QRectF(line.right() - textWidthPx - 14, line.top(), 13, line.height()), Qt::AlignCenter,
                       Symbols::text("drop.fill"));
        }
    }

    // Place and felt temperature.
    QFont placeFont = PanelStyle::font(10, QFont::Medium);
    double placeTop = conditionTop + QFontMetricsF(conditionFont).height() + 6;
    // This is where the place line starts. It must clear the 34 high symbol as well as the
    // condition text, so small fonts can't push it into the symbol.
    double headerBottom = std::max(placeTop, top + 34.0 + 6);
    drawLine(p, QRectF(content.left(), headerBottom, content.width(), QFontMetricsF(placeFont).height()), placeLine(),
             placeFont, Theme::tertiary());

    // The coming hours, pinned to the bottom.
    QFont labelFont = PanelStyle::font(9, QFont::DemiBold);
    QFont hourTemperatureFont = PanelStyle::font(10, QFont::DemiBold);
    double labelHeight = QFontMetricsF(labelFont).height();
    double temperatureLine = QFontMetricsF(hourTemperatureFont).height();
    // Label, gap, symbol, gap, temperature. The offset of 20 used for the temperatures below is
    // this same 3 + 14 + 3, so change them together.
    double rowHeight = labelHeight + 3 + 14 + 3 + temperatureLine;
    double rowTop = content.bottom() - rowHeight;
    if (rowTop < headerBottom + QFontMetricsF(placeFont).height()) return;  // too short for the hours
    QStringList labels = hourLabels();
    // Returning here also avoids dividing by zero.
    if (labels.isEmpty()) return;
    // Fewer hours share the full width: 176 gives five cells of 35.2, or two of 88.
    double cellWidth = content.width() / labels.size();
    for (int i = 0; i < labels.size(); ++i) {
        // The labels come from the service's report, so the index fits only because paintEvent
        // passes that same report.
        const auto& hour = report.hours[static_cast<size_t>(i)];
        QRectF cell(content.left() + cellWidth * i, rowTop, cellWidth, rowHeight);
        auto centre = Qt::AlignHCenter | Qt::AlignVCenter;
        p.setPen(Theme::tertiary());
        PanelStyle::drawFittedText(p, QRectF(cell.left(), cell.top(), cell.width(), labelHeight), labels[i], labelFont,
                                   0.75, centre);
        // The hours carry no day flag here, so isDay works it out from the sun times, while the
        // header uses the flag of the current conditions.
        drawSymbol(p, WeatherCondition::symbol(hour.code, isDay(hour.time, report)),
                   QRectF(cell.left(), cell.top() + labelHeight + 3, cell.width(), 14), 14);
        drawLine(p, QRectF(cell.left(), cell.top() + labelHeight + 20, cell.width(), temperatureLine),
                 degrees(hour.temperature), hourTemperatureFont, Qt::white, centre);
    }
}

}  // namespace brimlet
