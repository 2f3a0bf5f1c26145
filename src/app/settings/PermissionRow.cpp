/*
 * Lays out one permission as icon, title over detail, and a right end that shows either a green
 * mark or a button. The constructor builds empty widgets and setModel fills them, so a row means
 * nothing until its first model. The same model then decides the button's text, its visibility and
 * what a click does.
 */
#include "app/settings/PermissionRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/SettingsStyle.h"
#include "app/kit/Symbols.h"

namespace brimlet {

PermissionRow::PermissionRow(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(10);
    icon_ = new QLabel;
    icon_->setFixedWidth(22);
    icon_->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon_);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    title_ = SettingsStyle::label(QString());
    detail_ = SettingsStyle::label(QString(), SettingsStyle::Text::caption);
    detail_->setWordWrap(true);
    text->addWidget(title_);
    text->addWidget(detail_);
    layout->addLayout(text, 1);
    allowed_ = SettingsStyle::label(QString());
    allowed_->setTextFormat(Qt::RichText);
    layout->addWidget(allowed_);
    button_ = SettingsStyle::button(QString());
    layout->addWidget(button_);
    // The handler reads model_ at the time of the click, so setModel can swap the callbacks
    // without reconnecting. Its order, request before openSettings, has to match status(), or the
    // button would do something other than it says.
    connect(button_, &QPushButton::clicked, this, [this] {
        if (model_.request)
            model_.request();
        else if (model_.openSettings)
            model_.openSettings();
    });
    setMinimumHeight(44);
}

void PermissionRow::setModel(Model model) {
    model_ = std::move(model);
    // PermissionsSettings::row finds a row by this object name, so the title doubles as its key.
    setObjectName(QString::fromStdString(model_.title));
    icon_->setPixmap(Symbols::pixmap(model_.symbol, 17, SettingsStyle::accent(), devicePixelRatioF()));
    title_->setText(QString::fromStdString(model_.title));
    detail_->setText(QString::fromStdString(model_.detail));
    detail_->setVisible(!model_.detail.empty());
    QString state = status();
    bool granted = model_.granted;
    allowed_->setVisible(granted);
    if (granted) {
        QString check = Symbols::text("checkmark.circle.fill");
        allowed_->setText(QStringLiteral("<span style=\"font-family:'%1'; font-size:14px; color:%2\">%3</span>"
                                         "<span style=\"color:%2\">&nbsp;Allowed</span>")
                              .arg(Symbols::font(14).family(), SettingsStyle::green().name(), check));
    }
    // A granted row hides the button even if it has a callback: granted with openSettings set
    // gives "Allowed" and no button. Not granted and without callbacks, status is empty and
    // neither end shows.
    button_->setVisible(!granted && !state.isEmpty());
    button_->setText(state);
}

QString PermissionRow::status() const {
    if (model_.granted) return QStringLiteral("Allowed");
    if (model_.request) return QStringLiteral("Allow\u2026");
    if (model_.openSettings) return QStringLiteral("Open Settings");
    return {};
}

}  // namespace brimlet
