#pragma once

#include <QWidget>

namespace brimlet {

// The application's icon at a size: the application's window icon when it
// has one, else the drawn mark (a screen with the black brimlet at its top).
class AppIconView : public QWidget {
    Q_OBJECT
public:
    explicit AppIconView(int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace brimlet
