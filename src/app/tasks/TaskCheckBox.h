#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>
#include <vector>

namespace brimlet {

// The round check box of task rows, cards and the widget: a circle when
// open, a filled check mark in the accent colour when done. A change while
// shown replaces the symbol: the old one shrinks and fades out while the
// new one springs in from small.
class TaskCheckBox : public QAbstractButton {
    Q_OBJECT
public:
    TaskCheckBox(qreal symbolSize, QWidget* parent = nullptr);

    void setDone(bool done);
    bool isDone() const { return done_; }
    void setAccent(const QColor& accent);
    QColor symbolColor() const;

    // One symbol as drawn: which, at what scale about the centre, how opaque.
    struct Layer {
        bool done;
        double scale;
        double opacity;
        friend bool operator==(const Layer&, const Layer&) = default;
    };
    // The symbols of a change to `done`, `seconds` after it began: the
    // leaving one while it is still visible, then the arriving one.
    static std::vector<Layer> replacement(bool done, double seconds);
    static int replacementMilliseconds();
    std::vector<Layer> layers() const;

    bool isAnimating() const { return transition_.state() != QAbstractAnimation::Stopped; }
    // Steps a running change (tests and pictures), or ends it at once.
    void setTransitionTime(int milliseconds);
    void finishAnimation();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor colorFor(bool done) const;

    qreal symbolSize_;
    bool done_ = false;
    bool hovered_ = false;
    QColor accent_;
    QVariantAnimation transition_;
    double elapsed_ = 0;  // seconds into the running change
};

}  // namespace brimlet
