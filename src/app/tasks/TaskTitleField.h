#pragma once

#include <QLineEdit>
#include <functional>

namespace brimlet {

// A plain single-line field for task titles. Escape ends the edit here
// (onEscape) instead of closing the panel: the panel manager leaves Escape
// to a widget that says it takes it (the property "brimletTakesEscape").
class TaskTitleField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr const char* takesEscapeProperty = "brimletTakesEscape";

    explicit TaskTitleField(QWidget* parent = nullptr);

    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace brimlet
