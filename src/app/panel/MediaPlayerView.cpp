/*
 * Paints a player by hand and handles its clicks and drags, while child buttons carry the
 * transport and launch commands. Playback state stays in the service: its change signal reaches
 * mediaChanged, which switches between the idle and the playing face, sets the timers and places
 * the buttons, and the repaint then reads the service afresh. coverRect and barRect are worked out
 * from the current size for painting and hit tests alike, so a click lands on what is drawn. A
 * drag fraction held here outranks the service's position from press to release.
 */
#include "app/panel/MediaPlayerView.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/kit/BrimletIconButton.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/Theme.h"
#include "app/panel/LiveGlyphs.h"
#include "app/panel/NowPlayingService.h"
#include "core/focus/DurationFormatter.h"
#include "core/settings/Preferences.h"
#include "platform/linux/DesktopEntries.h"

namespace brimlet {

namespace {

// The painting, the hit rectangles and relayout share these sizes, so a row height changed here
// moves the painted rows and the child buttons together.
constexpr double rowSpacing = 14;
constexpr double columnSpacing = 6;
constexpr double coverRadius = 12;
constexpr double titleLine = 18;
constexpr double artistLine = 15;
constexpr double barHeight = 10;
constexpr double timeRowHeight = 12;
constexpr double transportHeight = 38;
constexpr double idleArtwork = 64;
// The cover's coloured shadow spreads this far beyond the cover: the cover
// stands that far in from the leading edge, so the glow is not cut off.
constexpr int glowLayers = 6;
// Six steps of 1.6 make a glowRoom of 9.6, which is both the cover's left inset and part of the
// column's left edge.
constexpr double glowStep = 1.6;
constexpr double glowRoom = glowLayers * glowStep;

// The service hands out UTF-8 std::string, which fromStdString decodes.
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The column's full height: titles, timeline with its times, transport.
constexpr double columnHeight =
    titleLine + 1 + artistLine + columnSpacing + barHeight + 3 + timeRowHeight + columnSpacing + transportHeight;

}  // namespace

// The launch buttons must exist before the closing mediaChanged, which shows or hides them and
// places them. The timers are configured but stay stopped here, since the widget is not visible
// yet; showEvent starts them.
MediaPlayerView::MediaPlayerView(NowPlayingService& media, Preferences& prefs, double artworkSize, QWidget* parent)
    : QWidget(parent), media_(media), prefs_(prefs), artworkSize_(artworkSize) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(false);
    previous_ = new BrimletIconButton("backward.fill", 30, this);
    playPause_ = new BrimletIconButton("play.fill", 38, this);
    next_ = new BrimletIconButton("forward.fill", 30, this);
    previous_->setToolTip(QStringLiteral("Previous"));
    playPause_->setToolTip(QStringLiteral("Play or pause"));
    next_->setToolTip(QStringLiteral("Next"));
    connect(previous_, &QAbstractButton::clicked, this, [this] { media_.previousTrack(); });
    connect(playPause_, &QAbstractButton::clicked, this, [this] { media_.togglePlayPause(); });
    connect(next_, &QAbstractButton::clicked, this, [this] { media_.nextTrack(); });
    connect(&media_, &NowPlayingService::changed, this, &MediaPlayerView::mediaChanged);
    // Both timers merely ask for a repaint. The position and the bars are computed from the clock
    // while painting, so a late or lost tick makes no error that adds up.
    timeline_.setInterval(500);
    connect(&timeline_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    visualizer_.setInterval(VisualizerBars::frameIntervalMs);
    connect(&visualizer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    rebuildLaunchButtons();
    mediaChanged();
}

// An empty title is the sole mark of the idle face; a paused track keeps its title and so keeps
// the player on screen.
bool MediaPlayerView::isIdle() const {
    return media_.title().empty();
}

// With artwork tinting on, a missing cover still gives a usable colour, as the service falls back
// to white.
QColor MediaPlayerView::tint() const {
    if (prefs_.tintWithArtwork()) return media_.artworkColor();
    return PanelStyle::accent(prefs_);
}

// A drag wins over playback, so the fill stays under the pointer while the track runs on. An
// unknown duration gives 0 rather than a division by zero, and the finite test comes before the
// clamp because clamping would not remove a NaN.
double MediaPlayerView::fraction() const {
    if (dragFraction_) return *dragFraction_;
    double duration = media_.duration();
    if (duration <= 0) return 0;
    double value = media_.elapsed(media_.now()) / duration;
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0;
}

std::vector<QString> MediaPlayerView::launchButtonNames() const {
    std::vector<QString> names;
    for (auto* button : launchButtons_) names.push_back(button->text());
    return names;
}

// Old buttons go through deleteLater, so one that is still delivering a signal is not destroyed
// under it; the list is cleared at once so that no other method touches them.
void MediaPlayerView::rebuildLaunchButtons() {
    for (auto* button : launchButtons_) button->deleteLater();
    launchButtons_.clear();
    // Music first, then Spotify, as the idle view lists them.
    auto players = NowPlayingService::namedPlayers();
    // The list was copied by `auto`, so reversing it leaves the shared static list in its own
    // order.
    std::reverse(players.begin(), players.end());
    for (const auto& player : players) {
        if (!media_.isInstalled(player.desktopEntry)) continue;
        auto* button = new PillButton(QString::fromLatin1(player.name), this);
        button->setTint(Qt::white);
        button->setProminent(false);
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(player.desktopEntry)));
        button->setIconSize(QSize(16, 16));
        // The click handler outlives the local player list, so it captures its own copy of the
        // entry.
        std::string entry = player.desktopEntry;
        connect(button, &QAbstractButton::clicked, this, [this, entry] { media_.launch(entry); });
        launchButtons_.push_back(button);
    }
}

// Brings the widget in line with the service after any change. Geometry is redone too, because the
// idle face uses a 64 point cover and launch buttons where the playing face uses the given size
// and the transport row.
void MediaPlayerView::mediaChanged() {
    bool idle = isIdle();
    for (auto* button : {previous_, playPause_, next_}) button->setVisible(!idle);
    for (auto* button : launchButtons_) button->setVisible(idle);
    playPause_->setSymbol(media_.isPlaying() ? "pause.fill" : "play.fill");
    setToolTip(idle ? QString() : openPlayerTip());
    // The idle face has no timeline, so a drag under way when the track vanishes is dropped, and
    // its later release seeks nowhere.
    if (idle) dragFraction_.reset();
    updateTimers();
    relayout();
    update();
}

// Safe to call repeatedly: a running timer is left alone, since starting it again would restart
// its interval and frequent changes could keep putting off the tick. The visualizer's condition
// includes the timeline's, so the bars' timer never runs while playback is paused.
void MediaPlayerView::updateTimers() {
    bool playing = isVisible() && !isIdle() && media_.isPlaying();
    if (playing && !timeline_.isActive()) timeline_.start();
    if (!playing) timeline_.stop();
    bool bars = playing && prefs_.showVisualizer();
    if (bars && !visualizer_.isActive()) visualizer_.start();
    if (!bars) visualizer_.stop();
}

void MediaPlayerView::showEvent(QShowEvent*) {
    updateTimers();
}

// Stops the timers outright, without consulting the visibility test, and abandons an unfinished
// drag without seeking.
void MediaPlayerView::hideEvent(QHideEvent*) {
    timeline_.stop();
    visualizer_.stop();
    dragFraction_.reset();
}

void MediaPlayerView::resizeEvent(QResizeEvent*) {
    relayout();
}

// The side follows the face shown, so the result changes with isIdle as well as with the height. A
// view lower than the cover gives a negative top and cuts it evenly above and below.
QRectF MediaPlayerView::coverRect() const {
    double side = isIdle() ? idleArtwork : artworkSize_;
    return {glowRoom, (height() - side) / 2, side, side};
}

QRectF MediaPlayerView::barRect() const {
    double left = glowRoom + artworkSize_ + rowSpacing;
    // The rows above the bar take 18 + 1 + 15 + 6 = 40. The whole column is 109 high, so in a view
    // 129 high it starts at 10 and the bar at 50.
    double top = (height() - columnHeight) / 2 + titleLine + 1 + artistLine + columnSpacing;
    return {left, top, std::max(1.0, width() - left), barHeight};
}

// Places the child buttons; the text and bars are placed while painting from the same constants.
// Buttons of the face not shown keep their old geometry, which is harmless while they are hidden.
void MediaPlayerView::relayout() {
    if (isIdle()) {
        double left = glowRoom + idleArtwork + rowSpacing;
        double x = left;
        // The buttons start 6 below the middle and the idle title ends 6 above it, which leaves 12
        // between them.
        double y = height() / 2.0 + 6;
        for (auto* button : launchButtons_) {
            QSize hint = button->sizeHint();
            button->setGeometry(static_cast<int>(x), static_cast<int>(y), hint.width(), hint.height());
            x += hint.width() + 6;
        }
        return;
    }
    double left = glowRoom + artworkSize_ + rowSpacing;
    double columnWidth = width() - left;
    double top = (height() - columnHeight) / 2 + columnHeight - transportHeight;
    // Three buttons of 30, 38 and 30 with two gaps of 22 make 142. In a column 242 wide the row
    // starts 50 in, so play sits at 102 and next at 162, ending at 192 with 50 left over.
    double total = 30 + 22 + 38 + 22 + 30;
    double x = left + (columnWidth - total) / 2;
    // The smaller buttons drop by 4, half of 38 - 30, to share the play button's centre line.
    previous_->setGeometry(static_cast<int>(x), static_cast<int>(top + 4), 30, 30);
    playPause_->setGeometry(static_cast<int>(x + 52), static_cast<int>(top), 38, 38);
    next_->setGeometry(static_cast<int>(x + 52 + 60), static_cast<int>(top + 4), 30, 30);
}

void MediaPlayerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (isIdle())
        paintIdle(p);
    else
        paintPlayer(p);
}

void MediaPlayerView::paintIdle(QPainter& p) {
    QRectF cover = coverRect();
    // A null image selects the placeholder with the note.
    ArtworkView::paint(p, cover, QImage(), coverRadius);
    double left = cover.right() + rowSpacing;
    p.setPen(Qt::white);
    p.setFont(PanelStyle::font(14, QFont::DemiBold));
    QRectF titleRect(left, height() / 2.0 - 6 - titleLine, width() - left, titleLine);
    // Without launch buttons the title moves to the middle, as nothing has to fit below it.
    if (launchButtons_.empty()) titleRect.moveTop((height() - titleLine) / 2);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Nothing playing"));
}

void MediaPlayerView::paintPlayer(QPainter& p) {
    QColor tint = this->tint();
    QRectF cover = coverRect();
    // The cover's coloured shadow.
    for (int i = glowLayers; i >= 1; --i) {
        // Layers are drawn from the widest, 9.6 out, to the narrowest, 1.6 out. Each has an alpha
        // of about 0.058, and where all six overlap near the cover they add up to about 0.30, so
        // the glow fades outwards. The shift of 3 makes it reach 12.6 below the cover.
        QColor shadow = tint;
        shadow.setAlphaF(0.35f / glowLayers);
        double spread = i * glowStep;
        QRectF blur = cover.translated(0, 3).adjusted(-spread, -spread, spread, spread);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawRoundedRect(blur, coverRadius + spread, coverRadius + spread);
    }
    ArtworkView::paint(p, cover, media_.artwork(), coverRadius);
    if (media_.desktopEntry()) {
        // The source's icon is 22 wide but starts 17 before the cover's corner, so it hangs over
        // by 5 to the right and below. A theme without that icon leaves the corner bare.
        QIcon icon = QIcon::fromTheme(qt(*media_.desktopEntry()));
        if (!icon.isNull())
            icon.paint(&p, QRect(static_cast<int>(cover.right() - 17), static_cast<int>(cover.bottom() - 17), 22, 22));
    }

    double left = cover.right() + rowSpacing;
    double columnWidth = width() - left;
    double top = (height() - columnHeight) / 2;
    bool showBars = prefs_.showVisualizer();
    // Keeps 18 for the bars and 8 of gap free, so that a long title is elided before it runs under
    // them.
    double textWidth = columnWidth - (showBars ? 18 + 8 : 0);

    QFont titleFont = PanelStyle::font(14, QFont::DemiBold);
    QFont artistFont = PanelStyle::font(12);
    p.setPen(Qt::white);
    p.setFont(titleFont);
    p.drawText(QRectF(left, top, textWidth, titleLine), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(qt(media_.title()), Qt::ElideRight, textWidth));
    std::string second = media_.artist().empty() ? media_.album() : media_.artist();
    p.setPen(Theme::secondary());
    p.setFont(artistFont);
    p.drawText(QRectF(left, top + titleLine + 1, textWidth, artistLine), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(artistFont).elidedText(qt(second), Qt::ElideRight, textWidth));
    if (showBars) {
        // The time comes from the clock folded into one hour, so the bars' pose does not depend on
        // how many ticks were delivered.
        double t = std::fmod(Date::now().secondsSinceReferenceDate(), 3600.0);
        VisualizerBars::paint(p, QRectF(left + columnWidth - 18, top + 3, 18, 14), tint, media_.isPlaying(), 4, t);
    }

    // The timeline.
    QRectF bar = barRect();
    double f = fraction();
    // The track grows from 4 to 7 during a drag around the same centre line; barRect itself stays
    // put, so the pointer mapping does not shift.
    double trackHeight = dragFraction_ ? 7 : 4;
    QRectF track(bar.left(), bar.center().y() - trackHeight / 2, bar.width(), trackHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::white(0.18));
    p.drawRoundedRect(track, trackHeight / 2, trackHeight / 2);
    QRectF fill = track;
    // The fill is at least 4 wide, which keeps its rounded ends at the very start: with a bar of
    // 200, a fraction of 0.01 would give 2 and is drawn as 4.
    fill.setWidth(std::max(4.0, bar.width() * f));
    p.setBrush(tint);
    p.drawRoundedRect(fill, trackHeight / 2, trackHeight / 2);

    double duration = media_.duration();
    // Derived from the shown fraction, not from the service, so both labels preview the target of
    // a drag. At 0.25 of 200 s they stand for 50 s elapsed and 150 s left.
    double elapsed = duration * f;
    QFont timeFont = PanelStyle::font(9.5, QFont::Medium);
    p.setFont(timeFont);
    p.setPen(Theme::tertiary());
    QRectF times(bar.left(), bar.bottom() + 3, bar.width(), timeRowHeight);
    p.drawText(times, Qt::AlignLeft | Qt::AlignVCenter, qt(DurationFormatter::clock(elapsed)));
    p.drawText(times, Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("-") + qt(DurationFormatter::clock(std::max(0.0, duration - elapsed))));
}

// A bus name match comes first and gives the built-in name; an entry with no name, or an empty
// one, ends in the generic text.
QString MediaPlayerView::openPlayerTip() const {
    for (const auto& named : NowPlayingService::namedPlayers())
        if (media_.playerBusName() == named.busName) return QStringLiteral("Open ") + QString::fromLatin1(named.name);
    // Any other player is named by its application's desktop entry.
    if (const auto& entry = media_.desktopEntry())
        if (auto name = DesktopEntries::name(*entry); name && !name->empty())
            return QStringLiteral("Open ") + qt(*name);
    return QStringLiteral("Open player");
}

// Inverse of the fill's width: with the bar from 100 to 300, x = 150 gives 0.25. Positions beyond
// either end are held at 0 or 1, so a drag may leave the bar.
double MediaPlayerView::fractionAt(double x) const {
    QRectF bar = barRect();
    return std::clamp((x - bar.left()) / std::max(bar.width(), 1.0), 0.0, 1.0);
}

// Handled presses return without the base handler, which would ignore the event and pass it on to
// the parent.
void MediaPlayerView::mousePressEvent(QMouseEvent* event) {
    if (isIdle()) return QWidget::mousePressEvent(event);
    QPointF at = event->position();
    if (coverRect().contains(at)) {
        media_.openSourceApp();
        return;
    }
    // The target reaches 2 beyond the bar above and below. A track without a duration cannot be
    // dragged, as a fraction of it has no meaning.
    if (media_.duration() > 0 && barRect().adjusted(0, -2, 0, 2).contains(at)) {
        dragFraction_ = fractionAt(at.x());
        update();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Mouse tracking is off, so moves arrive while a button is held; those not begun on the bar go to
// the base class.
void MediaPlayerView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFraction_) return QWidget::mouseMoveEvent(event);
    dragFraction_ = fractionAt(event->position().x());
    update();
}

void MediaPlayerView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragFraction_) return QWidget::mouseReleaseEvent(event);
    double f = fractionAt(event->position().x());
    // The drag ends before the seek, because seek signals a change at once and the handlers must
    // then read the service's new position, not the old drag.
    dragFraction_.reset();
    media_.seek(f * media_.duration());
    update();
}

}  // namespace brimlet
