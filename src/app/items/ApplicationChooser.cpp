/*
 * A searchable dialog for picking one or more installed applications. The list is filled once in
 * the constructor; typing then hides and shows rows without rebuilding it. The selected rows are
 * the dialog's result: they enable the Add button and `chosen` reads their paths back. The "No
 * applications found" row is not selectable, and that flag is what the other methods test to leave
 * it out.
 */
#include "app/items/ApplicationChooser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/Symbols.h"
#include "core/text/Text.h"

namespace brimlet {

namespace {
// The path travels with its row under this role, since two applications may share a display name.
constexpr int kPathRole = Qt::UserRole + 1;
}

ApplicationChooser::ApplicationChooser(std::vector<DesktopApplications::Installed> applications, QWidget* parent)
    : QDialog(parent), applications_(std::move(applications)) {
    setWindowTitle(QStringLiteral("Add Apps to BrimletBrimlet"));
    resize(420, 520);
    auto* column = new QVBoxLayout(this);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search applications"));
    search_->setClearButtonEnabled(true);
    column->addWidget(search_);
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setIconSize(QSize(32, 32));
    list_->setUniformItemSizes(true);
    column->addWidget(list_, 1);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* add = buttons_->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
    add->setDefault(true);
    // Nothing is selected at first; the selection handler below enables the button.
    add->setEnabled(false);
    column->addWidget(buttons_);

    // An entry without an icon of its own shows the theme's generic program.
    QIcon generic = QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                     Symbols::icon("app.dashed", palette().color(QPalette::Text)));
    for (const auto& application : applications_) {
        QIcon icon = DesktopApplications::icon(application.entry);
        auto* item = new QListWidgetItem(icon.isNull() ? generic : icon,
                                         QString::fromStdString(application.name), list_);
        item->setData(kPathRole, QString::fromStdString(application.path));
        item->setToolTip(QString::fromStdString(application.path));
    }
    if (applications_.empty()) {
        auto* none = new QListWidgetItem(QStringLiteral("No applications found"), list_);
        // Without flags the row can be neither selected nor activated.
        none->setFlags(Qt::NoItemFlags);
    }
    connect(search_, &QLineEdit::textChanged, this, [this] { filter(); });
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this, add] { add->setEnabled(!list_->selectedItems().isEmpty()); });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // Activating a row, such as by double-click, confirms the dialog at once, but not on the
        // placeholder.
        if (item->flags() & Qt::ItemIsSelectable) accept();
    });
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The arrows move through the list while the search field keeps the keys.
    search_->installEventFilter(this);
    search_->setFocus();
}

void ApplicationChooser::filter() {
    // The needle and the names go through the same folding, so they compare in one form. Blank
    // input trims to an empty needle, which shows every row.
    std::string needle = Text::searchFolded(Text::trimmed(search_->text().toStdString()));
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        if (!(item->flags() & Qt::ItemIsSelectable)) continue;
        bool shown = needle.empty() ||
                     Text::searchFolded(item->text().toStdString()).find(needle) != std::string::npos;
        item->setHidden(!shown);
        // A row that drops out of view also loses its selection, so the user cannot add something
        // no longer visible. Clearing the search does not select it again.
        if (!shown) item->setSelected(false);
        if (shown && !first) first = item;
    }
    // Return adds the best match, as in the desktop's own launcher.
    if (first && !needle.empty() && list_->selectedItems().isEmpty()) list_->setCurrentItem(first);
}

// Only the four vertical movement keys are forwarded, so typing, Left and Right still edit the
// search text. Returning true keeps a forwarded key from reaching the field as well.
bool ApplicationChooser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
            key->key() == Qt::Key_PageDown) {
            QApplication::sendEvent(list_, key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ApplicationChooser::setSearch(const QString& text) {
    // Changing the text emits `textChanged`, which runs `filter` just as typing does.
    search_->setText(text);
}

QStringList ApplicationChooser::shownNames() const {
    QStringList names;
    for (int i = 0; i < list_->count(); ++i)
        if (!list_->item(i)->isHidden() && (list_->item(i)->flags() & Qt::ItemIsSelectable))
            names << list_->item(i)->text();
    return names;
}

// Paths come out in list order, not in the order they were selected.
std::vector<std::string> ApplicationChooser::chosen() const {
    std::vector<std::string> paths;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        if (item->isSelected() && !item->isHidden())
            paths.push_back(item->data(kPathRole).toString().toStdString());
    }
    return paths;
}

// Blocks in a modal loop until the dialog closes. Cancelling gives an empty vector, so callers
// need no separate result for it.
std::vector<std::string> ApplicationChooser::choose() {
    ApplicationChooser chooser(DesktopApplications::installed());
    QApplication::setActiveWindow(&chooser);
    if (chooser.exec() != QDialog::Accepted) return {};
    return chooser.chosen();
}

}  // namespace brimlet
