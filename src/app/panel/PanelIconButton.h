#pragma once

#include <QAbstractButton>
#include <QColor>

namespace brimlet {

// A round icon button: the symbol at 0.46 of its size, a white circle when
// active, a faint one under the pointer or while pressed.
class PanelIconButton : public QAbstractButton {
    Q_OBJECT
public:
    PanelIconButton(const QString& symbol, double size, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setActive(bool active);
    bool isActive() const { return active_; }
    void setTint(const QColor& tint);
    // A small orange dot over the top-right corner.
    void setBadge(bool badge);
    bool hasBadge() const { return badge_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString symbol_;
    double size_;
    bool active_ = false;
    bool hovered_ = false;
    bool badge_ = false;
    QColor tint_ = Qt::white;
};

}  // namespace brimlet
