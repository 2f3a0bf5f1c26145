#pragma once

#include <QAbstractButton>

namespace brimlet {

// A full-width row that acts as a button: its whole rectangle is the hit
// area and a rounded fill shows hover and press. The row's content is any
// layout set on it; the fill is drawn behind it.
class HoverRowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HoverRowButton(qreal radius, QWidget* parent = nullptr);

    QColor fillColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    qreal radius_;
    bool hovered_ = false;
};

}  // namespace brimlet
