#pragma once

#include <QWidget>

#include "core/storage/Signal.h"

class QGridLayout;
class QScrollArea;

namespace brimlet {

class BrimletIconButton;
class BrimletViewModel;
class Preferences;
class TrayStore;
class TrayTile;

// The Tray tab: the items card (tiles in two rows that scroll sideways, or
// the empty state; the busy capsule over either; accent fill and dashed
// border while a drag hovers) and the side column with the AirDrop zone and
// the share, compress and clear buttons.
class TrayPane : public QWidget {
    Q_OBJECT
public:
    TrayPane(BrimletViewModel& vm, TrayStore& tray, Preferences& prefs, QWidget* parent = nullptr);

    std::vector<TrayTile*> tiles() const;
    // The grid position of each tile: (row, column).
    std::pair<int, int> gridPosition(const TrayTile* tile) const;
    bool buttonsEnabled() const;
    QWidget* card() const { return card_; }

    bool isBusyShown() const;
    bool airDropTargeted() const;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuild();
    void updateChrome();

    BrimletViewModel& vm_;
    TrayStore& tray_;
    Preferences& prefs_;
    QWidget* card_ = nullptr;
    QWidget* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* gridHost_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QWidget* busy_ = nullptr;
    QWidget* airDrop_ = nullptr;
    QWidget* buttons_ = nullptr;
    Subscription dropTargetedSubscription_;
    Subscription accentSubscription_;
};

}  // namespace brimlet
