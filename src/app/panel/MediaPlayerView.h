#pragma once

#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

namespace brimlet {

class BrimletIconButton;
class NowPlayingService;
class PillButton;
class Preferences;

// The player of the open panel: cover, titles, visualizer, the timeline
// with drag to seek, and the transport buttons; when nothing plays, the idle
// view with launch buttons for the named players that are installed. Timers
// run only while it is visible and something plays.
class MediaPlayerView : public QWidget {
    Q_OBJECT
public:
    MediaPlayerView(NowPlayingService& media, Preferences& prefs, double artworkSize, QWidget* parent = nullptr);

    // The fill, shadow and visualizer colour: the cover's tint, or the accent.
    QColor tint() const;
    // The timeline's fraction now: the drag's while dragging.
    double fraction() const;
    std::optional<double> dragFraction() const { return dragFraction_; }
    // The launch buttons the idle view shows, by name.
    std::vector<QString> launchButtonNames() const;

    // Where the timeline's bar lies, for tests that drag it.
    QRectF barRect() const;
    QRectF coverRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void mediaChanged();
    void updateTimers();
    void relayout();
    void rebuildLaunchButtons();
    double fractionAt(double x) const;
    // "Open" and the player's name, from the named players or its desktop entry.
    QString openPlayerTip() const;
    bool isIdle() const;
    void paintPlayer(QPainter& p);
    void paintIdle(QPainter& p);

    NowPlayingService& media_;
    Preferences& prefs_;
    double artworkSize_;
    std::optional<double> dragFraction_;
    BrimletIconButton* previous_;
    BrimletIconButton* playPause_;
    BrimletIconButton* next_;
    std::vector<PillButton*> launchButtons_;
    QTimer timeline_;    // 0.5 s while playing
    QTimer visualizer_;  // the bars' frames while playing
};

}  // namespace brimlet
