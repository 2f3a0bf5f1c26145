#pragma once

#include <QWidget>
#include <functional>

#include "core/text/Calendar.h"
#include "core/text/DateFormat.h"
#include "core/weather/WeatherReport.h"

class QLabel;

namespace brimlet {

class PillButton;
class WeatherService;

// The home tab's weather card: the current conditions, today's range and the
// coming hours; or, while there is nothing to show, a set-up card whose
// button opens the Weather settings.
class WeatherWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int hourCells = 5;
    static constexpr int precipitationThreshold = 20;
    static constexpr double inset = 10;

    // `calendar` gives the hour labels' locale and zone.
    WeatherWidget(WeatherService& weather, std::function<void()> openSettings, QWidget* parent = nullptr,
                  const Calendar& calendar = Calendar::current());

    // Whether the report (not the set-up card) is on show.
    bool showsReport() const;
    // The set-up card's message and button title.
    QString setupMessage() const;
    QString setupButtonTitle() const;
    // The texts of the report card, for tests and accessibility.
    QString placeLine() const;
    QStringList hourLabels() const;
    std::optional<QString> precipitationText() const;

    // Day or night for an hour: inside some day's sunrise-to-sunset, or by
    // day when the report has no sunrise data at all.
    static bool isDay(Date time, const WeatherReport& report);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void paintReport(class QPainter& p, const WeatherReport& report);

    WeatherService& weather_;
    std::function<void()> openSettings_;
    DateFormat hourFormat_;
    QWidget* setup_ = nullptr;
    QLabel* setupMessage_ = nullptr;
    PillButton* setupButton_ = nullptr;
};

}  // namespace brimlet
