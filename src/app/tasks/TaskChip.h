#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

namespace brimlet {

// What one chip shows: a symbol, optional words, the tint of both and of
// the capsule behind when filled, and a tooltip.
struct TaskChipLook {
    std::string symbol;
    std::optional<QString> text;
    QColor tint;
    bool filled = false;
    QString toolTip;

    friend bool operator==(const TaskChipLook&, const TaskChipLook&) = default;
};

// A capsule with a symbol and an optional short text; it takes its ideal
// size and never truncates.
class TaskChip : public QWidget {
    Q_OBJECT
public:
    explicit TaskChip(TaskChipLook look, QWidget* parent = nullptr);

    const TaskChipLook& look() const { return look_; }
    void setLook(TaskChipLook look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TaskChipLook look_;
};

}  // namespace brimlet
