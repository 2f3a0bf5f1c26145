// Another application to paste into: a window with one text field at the
// given place. Prints "ready" once the field has the keyboard, then the
// field's whole text each time it changes.
//
//   paste-target X Y
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 3) return 2;
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("paste-target"));
    field.setGeometry(args[1].toInt(), args[2].toInt(), 320, 40);
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    field.show();
    field.activateWindow();
    field.setFocus();
    // Ready once the window has the keyboard (without a window manager Qt
    // gives it the input focus itself).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!field.hasFocus() || !field.isActiveWindow()) {
            field.activateWindow();
            return;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        poll.stop();
    });
    poll.start(50);
    return app.exec();
}
