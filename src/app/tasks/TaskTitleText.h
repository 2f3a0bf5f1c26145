#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QWidget>
#include <functional>

namespace brimlet {

// A task's title on one line, elided, plain text, struck through when done;
// a double click calls onDoubleClick.
class TaskTitleText : public QWidget {
    Q_OBJECT
public:
    TaskTitleText(QFont font, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setDone(bool done);
    bool isDone() const { return done_; }

    std::function<void()> onDoubleClick;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QFont font_;
    QFont struck_;
    QFontMetricsF metrics_;
    QString text_;
    QString line_;  // the text on one line
    int width_ = 2;
    int height_ = 0;
    QString elided_;
    int elidedFor_ = -1;  // the width elided_ was made for
    bool done_ = false;
};

}  // namespace brimlet
