// The anchor of the start benchmark: a bare Qt 6 window of the panel's
// kind (frameless, above others, at the top centre), built by the same
// compiler with the same flags, that maps and waits to be killed.
#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
    window.setStyleSheet(QStringLiteral("background: black;"));
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.setGeometry(screen.center().x() - 100, screen.top(), 200, 32);
    window.show();
    return app.exec();
}
