#pragma once

#include <QWidget>
#include <optional>
#include <string>

class QLabel;

namespace brimlet {

// The placeholder of an empty tab or list: a faint symbol, a title and an
// optional subtitle, centred in all the space offered.
class EmptyPaneView : public QWidget {
    Q_OBJECT
public:
    EmptyPaneView(std::string symbol, const QString& title, std::optional<QString> subtitle = std::nullopt,
                  QWidget* parent = nullptr);

    // The rows shown, top to bottom.
    int rowCount() const;

private:
    QLabel* symbol_;
    QLabel* title_;
    QLabel* subtitle_ = nullptr;
};

}  // namespace brimlet
