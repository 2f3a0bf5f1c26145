#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/tasks/TaskPaneMode.h"
#include "core/tasks/ParsedTaskInput.h"

class QLabel;

namespace brimlet {

class Preferences;
class ScaleFadeTransition;
class TaskChips;
class TaskStore;
class TaskTitleField;

// The one-line entry of the Tasks tab. At each keystroke it reads the typed
// text with the date parser (at the store's clock) and previews the day,
// reminder, deadline and repeat it found as chips, which come and go with a
// scale from their trailing edge and a fade; Return submits.
class TaskInputField : public QWidget {
    Q_OBJECT
public:
    TaskInputField(TaskStore& store, Preferences& prefs, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setMode(TaskPaneMode mode);
    // The parse of the current text; nothing when it is blank.
    const std::optional<ParsedTaskInput>& preview() const { return preview_; }
    TaskTitleField* field() const { return field_; }
    TaskChips* previewChips() const { return chips_; }
    // The chips' coming or going while it runs, else null.
    ScaleFadeTransition* chipsTransition() const;
    void finishAnimations();

    std::function<void()> onSubmit;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updatePreview();

    TaskStore& store_;
    Preferences& prefs_;
    std::optional<ParsedTaskInput> preview_;
    QLabel* plus_;
    TaskTitleField* field_;
    TaskChips* chips_;
    QPointer<ScaleFadeTransition> transition_;
};

}  // namespace brimlet
