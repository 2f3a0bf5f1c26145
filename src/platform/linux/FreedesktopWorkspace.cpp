/*
 * Opens paths and URLs with the desktop's default handler and shows files in the file manager.
 * Revealing asks the file manager over D-Bus without blocking, and opens the containing folder
 * when there is no session bus or the call fails.
 */
#include "platform/linux/FreedesktopWorkspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QStringList>
#include <QUrl>

#include "core/items/ItemPath.h"

namespace brimlet {

namespace {
QUrl fileUrl(const std::string& path) {
    // From the exact bytes: a file name need not be UTF-8.
    return QUrl::fromEncoded(QByteArray::fromStdString(ItemPath::fileURL(path)));
}
}  // namespace

bool FreedesktopWorkspace::openPath(const std::string& path) {
    return QDesktopServices::openUrl(fileUrl(path));
}

bool FreedesktopWorkspace::openURL(const std::string& url) {
    QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    // A bare word such as "notes" parses as a valid relative URL, so the scheme is checked as
    // well.
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return false;
    return QDesktopServices::openUrl(parsed);
}

void FreedesktopWorkspace::reveal(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    QStringList uris;
    for (const auto& path : paths) uris << QString::fromLatin1(ItemPath::fileURL(path));
    // The fallback can show one folder only, that of the first path, even when the paths lie in
    // several.
    QUrl folder = fileUrl(ItemPath::deletingLastComponent(paths.front()));
    auto openFolder = [folder] { QDesktopServices::openUrl(folder); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return openFolder();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The second argument is the startup id, left empty here.
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [openFolder](QDBusPendingCallWatcher* w) {
        if (w->isError()) openFolder();
        w->deleteLater();
    });
}

}  // namespace brimlet
