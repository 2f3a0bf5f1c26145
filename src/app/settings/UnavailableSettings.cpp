/*
 * Shows a pane's dimmed symbol above a fixed line of text, both centred across the page.
 */
#include "app/settings/UnavailableSettings.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/kit/SettingsStyle.h"
#include "app/kit/Symbols.h"

namespace brimlet {

UnavailableSettings::UnavailableSettings(SettingsPane pane, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 40, 24, 40);
    column->setSpacing(10);
    // The spare height is split one part above to two below, so the content sits over the middle:
    // 300 spare pixels become 100 above and 200 below.
    column->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(
        Symbols::pixmap(SettingsPaneInfo::symbol(pane), 36, QColor(255, 255, 255, 90), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    QLabel* text = SettingsStyle::label(QStringLiteral("These settings are not available in this version."),
                                        SettingsStyle::Text::secondary);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(2);
}

}  // namespace brimlet
