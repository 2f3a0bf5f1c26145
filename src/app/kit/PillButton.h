#pragma once

#include <QAbstractButton>
#include <QColor>

namespace brimlet {

// The capsule button: 12-point semibold text, filled with the tint when
// prominent, with a faint white otherwise.
class PillButton : public QAbstractButton {
    Q_OBJECT
public:
    PillButton(const QString& title, QWidget* parent = nullptr);

    void setProminent(bool prominent);
    void setTint(const QColor& tint);
    bool isProminent() const { return prominent_; }
    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    bool prominent_ = false;
    bool hovered_ = false;
    QColor tint_ = QColor::fromRgbF(0.25f, 0.55f, 1.0f);
};

}  // namespace brimlet
