// A notification daemon that the bus starts on demand, as desktops install
// theirs: it owns org.freedesktop.Notifications and appends one line per
// Notify ("summary<TAB>body") to the file named by its argument.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class Daemon : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit Daemon(QString log) : log_(std::move(log)) {}

public Q_SLOTS:
    Q_SCRIPTABLE QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    Q_SCRIPTABLE QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("on-demand-daemon");
    }
    Q_SCRIPTABLE uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                             const QStringList&, const QVariantMap&, int) {
        QFile file(log_);
        if (file.open(QIODevice::Append)) file.write((summary + QLatin1Char('\t') + body + QLatin1Char('\n')).toUtf8());
        return ++count_;
    }

private:
    QString log_;
    uint count_ = 0;
};

int main(int argc, char** argv) {
    // The bus that starts it hands down the test runner's output: holding it
    // open would keep the runner waiting for its end.
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        close(devnull);
    }
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    Daemon daemon(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &daemon,
                       QDBusConnection::ExportScriptableSlots);
    if (!bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) return 1;
    // Ends with its bus, as a session's daemon does.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                QStringLiteral("Disconnected"), &app, SLOT(quit()));
    return app.exec();
}

#include "NotificationDaemon.moc"
