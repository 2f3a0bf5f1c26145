#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace brimlet {

// One permission: its symbol, name and purpose, and "Allowed", "Allow…" or
// "Open Settings", the first that applies.
class PermissionRow : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::string title;
        std::string symbol;
        bool granted = false;
        std::string detail;  // empty for none
        std::function<void()> request;
        std::function<void()> openSettings;
    };

    explicit PermissionRow(QWidget* parent = nullptr);
    void setModel(Model model);
    const Model& model() const { return model_; }
    // "Allowed", "Allow…", "Open Settings", or empty.
    QString status() const;
    QPushButton* button() const { return button_; }

private:
    Model model_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* detail_;
    QLabel* allowed_;
    QPushButton* button_;
};

}  // namespace brimlet
