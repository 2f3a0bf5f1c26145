#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace brimlet {

class PillButton;

// The line a pane shows while what the user changed there is not on the
// disk: why, that it is tried again, and (when given) a way to let it go.
class SaveProblemNotice : public QWidget {
    Q_OBJECT
public:
    explicit SaveProblemNotice(QWidget* parent = nullptr);

    // Shown with the problem, hidden for "".
    void setProblem(const QString& problem);
    QString text() const;

    // Offers "Discard" when set.
    std::function<void()> onDiscard;
    void setDiscardable(bool discardable);

private:
    QLabel* label_;
    PillButton* discard_;
};

}  // namespace brimlet
