/*
 * Paints a round badge in layers: a faint disc, the agent's glyph, then a ring or arc chosen by
 * the status. The status also decides whether the repaint timer runs, so it has to be changed
 * through setStatus(), which keeps the two in step.
 */
#include "app/agents/AgentBadge.h"

#include <QPainter>

#include "app/agents/AgentEffects.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/panel/LiveGlyphs.h"
#include "core/storage/Date.h"

namespace brimlet {

AgentBadge::AgentBadge(AgentKind agent, AgentSessionStatus status, int size, Preferences& prefs, QWidget* parent)
    : QWidget(parent), agent_(agent), status_(status), size_(size), prefs_(prefs) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    spin_.setInterval(SpinnerArc::frameIntervalMs);
    connect(&spin_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // The status is already stored, but this call is what starts the timer for a badge created as
    // working. That is why setStatus() has no early return for an unchanged status, unlike
    // setAgent().
    setStatus(status);
}

void AgentBadge::setAgent(AgentKind agent) {
    if (agent == agent_) return;
    agent_ = agent;
    update();
}

void AgentBadge::setStatus(AgentSessionStatus status) {
    status_ = status;
    if (status == AgentSessionStatus::working)
        spin_.start();
    else
        spin_.stop();
    update();
}

void AgentBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QRectF square(0, 0, size_, size_);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::white(0.08));
    p.drawEllipse(square.adjusted(1, 1, -1, -1));

    QFont glyphFont = Symbols::font(0.5 * size_);
    glyphFont.setBold(true);
    p.setFont(glyphFont);
    // The text needs a real pen again after NoPen above, or no glyph would be drawn.
    p.setPen(Theme::white(status_ == AgentSessionStatus::ended ? 0.4 : 0.9));
    p.drawText(square, Qt::AlignCenter, Symbols::text(AgentEffects::glyph(agent_)));

    auto ring = [&](const QColor& color, double width) {
        // Clears the disc's brush, which would otherwise tint the inside a second time, over the
        // glyph.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, width));
        // A stroke lies half on each side of its path. For width 2 the inset is 1.5, so the outer
        // edge ends 0.5 inside the square and isn't clipped.
        double inset = width / 2 + 0.5;
        p.drawEllipse(square.adjusted(inset, inset, -inset, -inset));
    };
    switch (status_) {
        // The arc's position follows from the current time, so no angle is kept between frames.
        case AgentSessionStatus::working:
            SpinnerArc::paint(p, square.adjusted(1, 1, -1, -1), PanelStyle::accent(prefs_),
                              Date::now().secondsSinceReferenceDate());
            break;
        case AgentSessionStatus::waiting:
            ring(PanelStyle::systemOrange(), 2);
            break;
        case AgentSessionStatus::needsInput:
            ring(PanelStyle::systemYellow(), 2);
            break;
        case AgentSessionStatus::idle:
            ring(QColor::fromRgbF(0.3f, 0.85f, 0.45f, 0.8f), 1.5);
            break;
        case AgentSessionStatus::ended:
            break;
    }
}

}  // namespace brimlet
