#pragma once

#include <QWidget>

namespace brimlet {

class BatteryMonitor;

// The home tab's battery card: the level, the gauge and the status line, or
// the power plug on a machine without a battery.
class BatteryWidget : public QWidget {
    Q_OBJECT
public:
    explicit BatteryWidget(BatteryMonitor& battery, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BatteryMonitor& battery_;
};

}  // namespace brimlet
