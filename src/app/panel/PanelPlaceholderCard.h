#pragma once

#include <QString>
#include <QWidget>

namespace brimlet {

// A home widget whose view has not been built: an empty card with its heading.
class PanelPlaceholderCard : public QWidget {
    Q_OBJECT
public:
    PanelPlaceholderCard(const QString& symbol, const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_, title_;
};

}  // namespace brimlet
