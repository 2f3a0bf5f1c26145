#pragma once

#include <QSpinBox>

namespace brimlet {

// The settings' number stepper: a spin box whose up and down arrows are
// drawn here, since style sheets can only show arrows as images (their
// border-triangle trick draws solid blocks). An arrow that cannot step is
// dimmed.
class SettingsStepper : public QSpinBox {
    Q_OBJECT
public:
    explicit SettingsStepper(QWidget* parent = nullptr) : QSpinBox(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace brimlet
