#pragma once

#include <QString>
#include <QWidget>

namespace brimlet {

// The placeholder of an empty tab or list: a faint symbol, a title and an
// optional subtitle, centred in all the space offered.
class PanelEmptyView : public QWidget {
    Q_OBJECT
public:
    PanelEmptyView(const QString& symbol, const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_, title_, subtitle_;
};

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
