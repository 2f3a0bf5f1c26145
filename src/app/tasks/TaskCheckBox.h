#pragma once

#include <QAbstractButton>
#include <QColor>

namespace brimlet {

// The round check box of task rows, cards and the widget: a circle when
// open, a filled check mark in the accent colour when done.
class TaskCheckBox : public QAbstractButton {
    Q_OBJECT
public:
    TaskCheckBox(qreal symbolSize, QWidget* parent = nullptr);

    void setDone(bool done);
    bool isDone() const { return done_; }
    void setAccent(const QColor& accent);
    QColor symbolColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    qreal symbolSize_;
    bool done_ = false;
    bool hovered_ = false;
    QColor accent_;
};

}  // namespace brimlet
