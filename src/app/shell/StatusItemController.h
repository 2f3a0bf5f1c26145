#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "app/shell/StatusMenuModel.h"
#include "core/settings/SettingTypes.h"

class QIcon;
class QMenu;
class QPoint;
class QSystemTrayIcon;

namespace brimlet {

class AppServices;

// The application's status icon (StatusNotifierItem, or the XEmbed tray) and
// its menu, rebuilt each time the menu is about to open.
class StatusItemController : public QObject {
    Q_OBJECT
public:
    // What the menu's panel and window entries act on, given by the delegate.
    struct Targets {
        std::function<void(std::optional<BrimletTab>)> openPanel;
        std::function<void()> openSettings;
        std::function<void()> openAbout;
    };

    StatusItemController(AppServices& services, Targets targets, QObject* parent = nullptr);
    ~StatusItemController() override;

    void setVisible(bool visible);
    bool isVisible() const { return item_ != nullptr; }
    QSystemTrayIcon* item() const { return item_.get(); }
    QMenu* menu() const { return menu_.get(); }

    // The menu's entries for the current state.
    StatusMenuModel::State currentState() const;
    void rebuildMenu();
    void perform(StatusMenuModel::Action action, int tag = -1);
    // The menu at a point of the screen, as a click on the item opens it.
    void showMenuAt(const QPoint& position);
    // A tray that appears gets the item anew.
    void trayAvailabilityChanged(bool available);

    // The installed symbolic icon's name, which the item carries.
    static constexpr const char* iconName = "app.brimletbrimlet-symbolic";
    static QIcon makeItemIcon();

private:
    AppServices& services_;
    Targets targets_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> item_;
};

}  // namespace brimlet
