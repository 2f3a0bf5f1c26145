#pragma once

#include <QLabel>
#include <QWidget>
#include <string>

namespace brimlet {

class NotesStore;
class NotesTextView;
class SaveProblemNotice;
class TaskStore;

// The Notes tab: the "Notepad" header with a short confirmation flash, the
// key hint with the word count and Copy All, over the editor card. Edits go
// to the NotesStore as typed; Ctrl+Return turns the caret's line into a task.
class NotesPane final : public QWidget {
    Q_OBJECT
public:
    NotesPane(NotesStore& notes, TaskStore& tasks, QWidget* parent = nullptr);

    static constexpr int flashMilliseconds = 1600;

    NotesTextView& editor() const { return *editor_; }
    QString flashText() const;
    QString hintText() const;
    void copyAll();
    void convertCurrentLine(NotesTextView& view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void flash(const QString& message);
    void storeChanged();
    void layoutCard();

    NotesStore& notes_;
    TaskStore& tasks_;
    NotesTextView* editor_;
    QLabel* flash_;
    SaveProblemNotice* saveNotice_;
    QLabel* hint_;
    QLabel* placeholder_;
    QRect card_;
};

}  // namespace brimlet
