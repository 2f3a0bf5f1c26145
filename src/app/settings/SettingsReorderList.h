#pragma once

#include <QListWidget>
#include <cstddef>

namespace brimlet {

// A list of row widgets that the user reorders by dragging a row with the
// mouse: while the row is dragged a line shows where it will land, and the
// release reports the move. The drag stays inside the list, so it needs no
// drag-and-drop support from the window system.
class SettingsReorderList : public QListWidget {
    Q_OBJECT
public:
    explicit SettingsReorderList(QWidget* parent = nullptr);
    ~SettingsReorderList() override;

    // Appends `row` as a list row of `height`.
    void addRow(QWidget* row, int height);
    // The row whose widget is `row`, or -1.
    int rowOf(const QWidget* row) const;
    // While a row is dragged: the offset, counted before the move, in front
    // of which it would land; otherwise -1.
    int dropOffset() const { return dragging_ ? destination_ : -1; }

Q_SIGNALS:
    // The row at `source` is to land in front of the row that was at
    // `destination` (the row count for the end). Moves that leave the row
    // where it was are not reported.
    void moveRequested(size_t source, size_t destination);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int rowAt(int y) const;
    int offsetAt(int y) const;
    void showIndicator();
    void endDrag();

    QWidget* indicator_ = nullptr;
    int pressedRow_ = -1;
    QPoint pressedAt_;
    bool dragging_ = false;
    int destination_ = -1;
};

}  // namespace brimlet
