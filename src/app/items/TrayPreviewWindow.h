#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QLabel;

namespace brimlet {

// The in-app preview of the tray's files: the picture of an image, the
// start of a text file, else the file's icon and size. Left and right step
// through the files; Escape or Space closes.
class TrayPreviewWindow : public QWidget {
    Q_OBJECT
public:
    TrayPreviewWindow();

    // Shows the window (one for the application) at a file of the list.
    static TrayPreviewWindow& shared();
    void show(const std::vector<std::string>& paths, size_t selected);
    size_t current() const { return current_; }
    const std::vector<std::string>& paths() const { return paths_; }
    void step(int by);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void load();

    std::vector<std::string> paths_;
    size_t current_ = 0;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
};

}  // namespace brimlet
