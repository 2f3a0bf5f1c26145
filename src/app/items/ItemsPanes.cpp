#include "app/items/ItemsPanes.h"

#include "app/items/ClipboardPane.h"
#include "app/items/TrayPane.h"
#include "app/panel/BrimletPanes.h"

namespace brimlet::ItemsPanes {

void registerPanes(ClipboardMonitor& clipboard, TrayStore& tray, Preferences& prefs) {
    BrimletPanes::registerTabPane(BrimletTab::clipboard, [&clipboard, &prefs](BrimletViewModel& vm, QWidget* parent) {
        return new ClipboardPane(vm, clipboard, prefs, parent);
    });
    BrimletPanes::registerTabPane(BrimletTab::tray, [&tray, &prefs](BrimletViewModel& vm, QWidget* parent) {
        return new TrayPane(vm, tray, prefs, parent);
    });
}

}  // namespace brimlet::ItemsPanes
