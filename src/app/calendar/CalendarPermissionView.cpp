/*
 * Shows a centred icon, title, note and button, and words the note and the button by the service's
 * state. A click only asks the service for a folder. The view listens to no signal of its own, so
 * whoever owns it has to call sync after a change of access.
 */
#include "app/calendar/CalendarPermissionView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/calendar/CalendarService.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"

namespace brimlet {

CalendarPermissionView::CalendarPermissionView(CalendarService& calendar, QWidget* parent)
    : QWidget(parent), calendar_(calendar) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(Symbols::pixmap("calendar", 30, Theme::secondary(), devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("See your schedule in the brimlet"));
    title->setFont(PanelStyle::font(13, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    note_ = new QLabel;
    note_->setTextFormat(Qt::PlainText);
    note_->setFont(PanelStyle::font(11));
    note_->setAlignment(Qt::AlignHCenter);
    note_->setWordWrap(true);
    note_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::tertiary().name(QColor::HexArgb)));
    column->addWidget(note_);
    button_ = new PillButton(QString());
    button_->setTint(Qt::white);
    column->addWidget(button_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(button_, &QAbstractButton::clicked, this, [this] { calendar_.requestAccess(); });
    sync();
}

// The desktop store branch hides the button and returns early, so the other branch has to show it
// again.
void CalendarPermissionView::sync() {
    if (calendar_.usesDesktopStore()) {
        // Evolution Data Server stopped answering: no folder to choose.
        note_->setText(QStringLiteral("Couldn't read the calendars"));
        button_->hide();
        return;
    }
    button_->show();
    // Every state but notDetermined gets the wording with the folder's path, granted included; the
    // pane keeps the view hidden then.
    bool undetermined = calendar_.access() == CalendarService::Access::notDetermined;
    // The folder is read for the events and reminders, and written when a reminder is completed.
    note_->setText(undetermined ? QStringLiteral("BrimletBrimlet shows the events and reminders of a folder of "
                                                 "calendar files on this computer, and marks reminders done there.")
                                : QStringLiteral("The calendar folder %1 can't be read. Choose another one.")
                                      .arg(QString::fromStdString(calendar_.root().string())));
    button_->setText(undetermined ? QStringLiteral("Choose Calendar Folder\u2026")
                                  : QStringLiteral("Choose Another Folder\u2026"));
    // Only the first choice of a folder is made prominent. The two captions differ in width, so
    // the layout is told to ask for the button's size again.
    button_->setProminent(undetermined);
    button_->updateGeometry();
}

}  // namespace brimlet
