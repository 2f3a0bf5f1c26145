/*
 * Builds a static pane in its constructor: one centred column with the icon, name, version,
 * description and two buttons. No state is kept after construction and nothing is refreshed, so
 * the texts are fixed for the life of the widget. The two buttons act through the platform's
 * workspace and through QApplication.
 */
#include "app/settings/AboutSettings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/SettingsStyle.h"
#include "app/settings/AppIconView.h"
#include "core/storage/BrimletCommand.h"
#include "core/storage/BrimletPaths.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace brimlet {

AboutSettings::AboutSettings(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    // This stretch and the equal one at the end share the spare height, which keeps the content
    // vertically centred when the window grows.
    column->addStretch(1);
    column->addWidget(new AppIconView(96), 0, Qt::AlignHCenter);
    QLabel* name = SettingsStyle::label(QStringLiteral("BrimletBrimlet"), SettingsStyle::Text::largeTitle);
    column->addWidget(name, 0, Qt::AlignHCenter);
    // The length is passed explicitly, so the version text need not end in a null character.
    QLabel* version = SettingsStyle::label(
        QStringLiteral("Version ") + QString::fromUtf8(kBrimletBrimletVersion.data(), kBrimletBrimletVersion.size()),
        SettingsStyle::Text::secondary);
    version->setObjectName(QStringLiteral("version"));
    column->addWidget(version, 0, Qt::AlignHCenter);
    QLabel* description = SettingsStyle::label(
        QStringLiteral("A brimlet companion for your desktop: media, tray, calendar, mirror, tasks, notes, focus "
                       "timer, clipboard history, coding agents and an MCP server, all at the top of your screen."),
        SettingsStyle::Text::secondary);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    // A word-wrapped label has no natural width of its own. The fixed 420 points decide where the
    // lines break and so how tall the label gets.
    description->setFixedWidth(420);
    column->addWidget(description, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    QPushButton* folder = SettingsStyle::button(QStringLiteral("Show Data Folder"));
    QPushButton* quit = SettingsStyle::button(QStringLiteral("Quit BrimletBrimlet"));
    quit->setObjectName(QStringLiteral("quit"));
    buttons->addWidget(folder);
    buttons->addWidget(quit);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    connect(folder, &QPushButton::clicked, this,
            [] { Platform::workspace().openPath(BrimletPaths::dataDirectory().string()); });
    // QApplication::quit asks the event loop to end, so the application leaves through its normal
    // shutdown path.
    connect(quit, &QPushButton::clicked, this, [] { QApplication::quit(); });
}

}  // namespace brimlet
