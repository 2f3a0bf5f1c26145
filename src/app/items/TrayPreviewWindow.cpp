/*
 * Presents one file at a time from a list of paths. show() stores the list and the chosen index
 * and step() moves that index; both then call load(), which fills the title and body labels.
 * load() tries the HEIF codec, then Qt's image reader, then plain text, and returns at the first
 * that works; what is left gets its name with a size or "Folder". Closing only hides the window,
 * so the list and index stay until the next show().
 */
#include "app/items/TrayPreviewWindow.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <filesystem>

#include "app/kit/PanelStyle.h"
#include "app/kit/Theme.h"
#include "core/storage/FileIO.h"
#include "core/storage/UTF8.h"
#include "platform/linux/HeifImageCodec.h"

namespace brimlet {

namespace {
constexpr int kWidth = 720, kHeight = 540;
}

TrayPreviewWindow::TrayPreviewWindow() : QWidget(nullptr, Qt::Window) {
    setWindowTitle(QStringLiteral("Preview"));
    resize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 18);
    column->setSpacing(10);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(PanelStyle::font(13, QFont::DemiBold));
    title_->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(title_);
    body_ = new QLabel(this);
    body_->setTextFormat(Qt::PlainText);
    body_->setAlignment(Qt::AlignCenter);
    body_->setWordWrap(true);
    body_->setFont(PanelStyle::font(12));
    body_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::secondary().name(QColor::HexArgb)));
    // Ignored keeps the label's content out of the layout's size demands; otherwise a large pixmap
    // would set a minimum size for the window.
    body_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column->addWidget(body_, 1);
}

TrayPreviewWindow& TrayPreviewWindow::shared() {
    static TrayPreviewWindow* window = new TrayPreviewWindow;  // lives with the application
    return *window;
}

void TrayPreviewWindow::show(const std::vector<std::string>& paths, size_t selected) {
    if (paths.empty()) return;
    paths_ = paths;
    // An index past the end falls back to the first file, so current_ is valid when load() reads
    // it.
    current_ = selected < paths.size() ? selected : 0;
    load();
    // Qualified because show(paths, selected) hides the base class's show().
    QWidget::show();
    raise();
    activateWindow();
}

void TrayPreviewWindow::step(int by) {
    if (paths_.empty()) return;
    // Stops at both ends instead of wrapping: with 3 files at index 2, step(1) clamps 3 back to 2.
    // The signed type lets index 0 minus 1 become -1 before the clamp.
    long next = std::clamp(long(current_) + by, 0L, long(paths_.size()) - 1);
    current_ = size_t(next);
    load();
}

// Needs a non-empty paths_ and current_ within it; show() and step() both return early on an empty
// list.
void TrayPreviewWindow::load() {
    const std::string& path = paths_[current_];
    QString qtPath = QFile::decodeName(QByteArray::fromStdString(path));
    QFileInfo info(qtPath);
    title_->setText(QStringLiteral("%1   %2 of %3").arg(info.fileName()).arg(current_ + 1).arg(paths_.size()));
    body_->setPixmap(QPixmap());
    body_->setText(QString());
    std::error_code ec;
    // The error_code overload does not throw, so a missing file just gives false and goes to the
    // name and size at the end, as a folder does.
    bool regular = std::filesystem::is_regular_file(path, ec);
    if (regular && HeifImageCodec::isHeif(qtPath)) {
        QImage image = HeifImageCodec::read(qtPath);
        // 684 x 470: the side margins take 18 + 18, and the 70 holds the margins 14 + 18, the
        // spacing 10 and 28 for the title.
        QSize room(kWidth - 36, kHeight - 70);
        if (image.width() > room.width() || image.height() > room.height())
            image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (!image.isNull()) return body_->setPixmap(QPixmap::fromImage(image));
    }
    if (regular) {
        QImageReader reader(qtPath);
        reader.setAutoTransform(true);
        if (reader.canRead()) {
            QSize size = reader.size();
            QSize room(kWidth - 36, kHeight - 70);
            // Asks the reader for the reduced size up front, so a big picture need not be scaled
            // afterwards: 1368 x 940 is read as 684 x 470. Smaller pictures keep their size.
            if (size.isValid() && (size.width() > room.width() || size.height() > room.height()))
                reader.setScaledSize(size.scaled(room, Qt::KeepAspectRatio));
            QImage image = reader.read();
            if (!image.isNull()) return body_->setPixmap(QPixmap::fromImage(image));
        }
        // Counts as text only below 256 KiB, as valid UTF-8 and without a NUL byte. Just the first
        // 8000 bytes are shown, which keeps the label's layout work small.
        if (auto bytes = FileIO::readFile(path, 64 * 1024 * 1024);
            bytes && bytes->size() < 256 * 1024 && UTF8::isValid(*bytes) && bytes->find('\0') == std::string::npos) {
            body_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            body_->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
            body_->setText(QString::fromStdString(bytes->substr(0, 8000)));
            return;
        }
    }
    // Undoes the left alignment and monospace font that a text file shown earlier leaves on the
    // label.
    body_->setAlignment(Qt::AlignCenter);
    body_->setFont(PanelStyle::font(12));
    QString kind = info.isDir() ? QStringLiteral("Folder") : QLocale().formattedDataSize(info.size());
    body_->setText(QStringLiteral("%1\n%2").arg(info.fileName(), kind));
}

void TrayPreviewWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            return step(-1);
        case Qt::Key_Right:
            return step(1);
        case Qt::Key_Escape:
        case Qt::Key_Space:
            hide();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void TrayPreviewWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(22, 22, 24));
}

}  // namespace brimlet
