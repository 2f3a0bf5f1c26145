#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "app/items/DesktopApplications.h"

class QDialogButtonBox;
class QLineEdit;
class QListWidget;

namespace brimlet {

// Chooses installed applications to pin, as a desktop's own chooser does:
// every application of the application folders by name and icon, a search
// field that narrows the list as one types, several at once.
class ApplicationChooser : public QDialog {
    Q_OBJECT
public:
    explicit ApplicationChooser(std::vector<DesktopApplications::Installed> applications, QWidget* parent = nullptr);

    // The entry files of the applications chosen, in list order.
    std::vector<std::string> chosen() const;
    // The names listed now (the search applied).
    QStringList shownNames() const;
    void setSearch(const QString& text);

    // Runs the chooser over the installed applications; nothing on cancel.
    static std::vector<std::string> choose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void filter();

    std::vector<DesktopApplications::Installed> applications_;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace brimlet
