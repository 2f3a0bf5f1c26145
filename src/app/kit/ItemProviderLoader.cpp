/*
 * Sorts a drop's URI list into local files and other links, and falls back to the plain text when
 * the list yields neither.
 */
#include "app/kit/ItemProviderLoader.h"

#include <QMimeData>

#include "core/items/ItemPath.h"

namespace brimlet::ItemProviderLoader {

Loaded load(const QMimeData& mime) {
    Loaded loaded;
    if (mime.hasFormat(QStringLiteral("text/uri-list"))) {
        // Read from the raw list: a file name need not be UTF-8.
        for (const QByteArray& raw : mime.data(QStringLiteral("text/uri-list")).split('\n')) {
            // Lines of this format end in CRLF, so trimming removes the carriage return left by
            // the split; a leading # marks a comment.
            QByteArray line = raw.trimmed();
            if (line.isEmpty() || line.startsWith('#')) continue;
            std::string url = line.toStdString();
            // A file: URL that gives no path is dropped rather than kept as a link, so a list of
            // nothing else falls through to the text.
            if (auto path = ItemPath::pathFromFileURL(url))
                loaded.files.push_back(std::move(*path));
            else if (!url.starts_with("file:"))
                loaded.links.push_back(std::move(url));
        }
        if (!loaded.files.empty() || !loaded.links.empty()) return loaded;
    }
    if (mime.hasText()) loaded.texts.push_back(mime.text().toStdString());
    return loaded;
}

bool carriesItems(const QMimeData* mime) {
    return mime && (mime->hasUrls() || mime->hasText());
}

}  // namespace brimlet::ItemProviderLoader
