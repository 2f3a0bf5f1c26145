#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>
#include <string>

namespace brimlet {

// The round icon button of the panels: a symbol on a circle that shows
// hover, press and the active (selected) state.
class BrimletIconButton : public QAbstractButton {
    Q_OBJECT
public:
    BrimletIconButton(std::string symbol, int size, QWidget* parent = nullptr);

    void setSymbol(std::string symbol);
    void setActive(bool active);
    bool isActive() const { return active_; }
    void setTint(const QColor& tint);
    // What the next paint uses; the view kit's tests read them.
    QColor symbolColor() const;
    QColor circleColor() const;
    bool isHovered() const { return hovered_; }
    // How far the hover look has come: 0 off, 1 on; it follows the quick spring.
    double hoverProgress() const { return hoverProgress_; }

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void animateHover(bool hovered);

    std::string symbol_;
    int size_;
    bool active_ = false;
    bool hovered_ = false;
    double hoverProgress_ = 0;
    QVariantAnimation hoverAnimation_;
    QColor tint_ = Qt::white;
};

}  // namespace brimlet
