#pragma once

#include <QPlainTextEdit>
#include <functional>
#include <string>

namespace brimlet {

// The notepad's text view: plain text in white, and Ctrl+Return (or Ctrl+
// keypad Enter, with any other modifiers) taking the caret's line out as a
// task. Text goes in and out exactly as stored: no-break spaces and line
// separators stay, and a file with CRLF line ends keeps them.
class NotesTextView final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NotesTextView(QWidget* parent = nullptr);

    // Called for Ctrl+Return; the standard handling when unset.
    std::function<void(NotesTextView&)> onCommandReturn;

    // The stored text of the view (UTF-8, the file's line ends).
    std::string storedText() const;
    // Shows the stored text, keeping the caret at most at the new end.
    void setStoredText(const std::string& text);
    // The caret as a UTF-16 offset into storedText().
    long long caret() const;
    void setCaret(long long offset);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool crlf_ = false;  // the file ends its lines with CRLF
};

}  // namespace brimlet
