#pragma once

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "app/panel/ServiceEnvironment.h"
#include "core/settings/SettingsPane.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QSplitter;
class QStackedWidget;

namespace brimlet {

class HotKeyCenter;
class SettingsSelection;

// The settings window: the pane list in its sections beside the selected
// pane, which is built anew each time it is selected. Its frame is kept in
// the settings under "BrimletBrimletSettings". The sidebar's current row is
// always the pane shown, whatever gains focus. Hiding it stops any shortcut
// recording and resumes the global hot keys.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr std::string_view frameKey = "BrimletBrimletSettings";
    static constexpr QSize contentSize{780, 560};
    static constexpr QSize minimumContentSize{680, 460};

    SettingsWindow(ServiceEnvironment services, SettingsSelection& selection, HotKeyCenter* hotKeys,
                   QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // Centres the window on the primary screen, then applies a saved frame,
    // moved onto a present screen when its own is gone.
    void placeFromSavedFrame();
    // The frame to use for a saved one: kept when its centre is on one of
    // the screens, else centred on the primary screen at a size that fits it.
    static QRect placedFrame(const QRect& saved, const QList<QRect>& screens, const QRect& primary);

    // The sidebar's selectable row of a pane, or null (weather has none).
    QListWidgetItem* sidebarItem(SettingsPane pane) const;
    QListWidget* sidebar() const { return sidebar_; }
    // The view of the pane shown now.
    QWidget* currentPane() const { return current_; }
    // Whether every pane has been built ahead and laid out at the present size.
    bool panesReady() const;
    QString heading() const;

    std::function<void()> openBrimlet;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showSelection();
    // Makes the sidebar's current and selected row the pane shown.
    void syncSidebar();
    void saveFrame();
    QWidget* makePane(SettingsPane pane);
    void buildOneSpare();

    ServiceEnvironment services_;
    SettingsSelection& selection_;
    HotKeyCenter* hotKeys_;
    QSplitter* splitter_ = nullptr;
    QListWidget* sidebar_ = nullptr;
    QLabel* heading_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    QWidget* current_ = nullptr;
    std::map<SettingsPane, QPointer<QWidget>> spares_;
    QTimer buildSpares_;
    bool placing_ = false;
};

}  // namespace brimlet
