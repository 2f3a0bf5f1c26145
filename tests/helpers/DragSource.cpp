// Another application's drag source for trying drops on the panel: a small
// window at the given place; pressing in it starts a drag of the given
// files (or, with --text, a text) that allows a copy and a move and
// proposes the move, as text editors do. Prints the action the target took.
//
//   drag-source X Y [--text TEXT | FILE...]
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class Source : public QWidget {
public:
    explicit Source(QMimeData* (*make)()) : make_(make) {}

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        drag->setMimeData(make_());
        Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        std::printf("%s\n", action == Qt::CopyAction ? "copy" : action == Qt::MoveAction ? "move" : "none");
        std::fflush(stdout);
        QApplication::quit();
    }

private:
    QMimeData* (*make_)();
};

QStringList payload;
bool isText = false;

QMimeData* makeMime() {
    auto* mime = new QMimeData;
    if (isText) {
        mime->setText(payload.join(QLatin1Char(' ')));
        return mime;
    }
    QList<QUrl> urls;
    for (const QString& file : payload) urls << QUrl::fromLocalFile(file);
    mime->setUrls(urls);
    return mime;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    int x = args[1].toInt(), y = args[2].toInt();
    for (int i = 3; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--text"))
            isText = true;
        else
            payload << args[i];
    }
    Source window(&makeMime);
    window.setWindowTitle(QStringLiteral("drag-source"));
    window.setGeometry(x, y, 120, 80);
    window.show();
    return app.exec();
}
