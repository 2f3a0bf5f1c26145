#include "app/tasks/TaskCard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "app/focus/FocusController.h"
#include "app/focus/FocusMenuStyle.h"
#include "app/panel/PanelStyle.h"
#include "app/shell/CopyDrop.h"
#include "app/shell/Theme.h"
#include "app/tasks/TaskCheckBox.h"
#include "app/tasks/TaskChips.h"
#include "app/tasks/TaskDragItem.h"
#include "app/tasks/TaskPlanMenu.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskViewKit.h"
#include "core/settings/Preferences.h"

namespace brimlet {

using TaskViewKit::qt;

TaskCard::TaskCard(const TaskItem& task, TaskStore& store, FocusController* focus, Preferences& prefs, Date now,
                   const Calendar& calendar, QWidget* parent)
    : QWidget(parent), store_(store), focus_(focus), prefs_(prefs) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(5);
    check_ = new TaskCheckBox(11, this);
    connect(check_, &QAbstractButton::clicked, this, [this] { store_.toggle(task_); });
    row->addWidget(check_, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(3);
    title_ = TaskViewKit::label(QString(), 11, QFont::Medium, Qt::white, this);
    title_->setWordWrap(true);
    title_->setMaximumHeight(2 * QFontMetrics(title_->font()).lineSpacing());
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(title_);
    chips_ = new TaskChips(this);
    text->addWidget(chips_, 0, Qt::AlignLeft);
    row->addLayout(text, 1);
    setTask(task, now, calendar);
}

void TaskCard::setTask(const TaskItem& task, Date now, const Calendar& calendar) {
    task_ = task;
    check_->setDone(task_.isDone);
    check_->setAccent(PanelStyle::accent(prefs_));
    title_->setText(qt(task_.title));
    QFont font = title_->font();
    font.setStrikeOut(task_.isDone);
    title_->setFont(font);
    TaskViewKit::setTextColor(*title_, task_.isDone ? Theme::tertiary() : QColor(Qt::white));
    bool showChips = !task_.isDone && (task_.remindAt || task_.deadline || task_.repeatRule);
    chips_->setChips(showChips ? TaskChips::forTask(task_, TaskRowContext::day, now, calendar)
                               : std::vector<TaskChipLook>{});
}

QString TaskCard::titleText() const {
    return title_->text();
}

QPixmap TaskCard::dragPreview() const {
    QFont font = PanelStyle::font(11, QFont::Medium);
    QFontMetrics metrics(font);
    QString text = metrics.elidedText(qt(task_.title), Qt::ElideRight, 220);
    QSize size(metrics.horizontalAdvance(text) + 12, metrics.height() + 12);
    qreal dpr = devicePixelRatioF();
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.85f));
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 8, 8);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(6, 6, size.width() - 12, size.height() - 12), Qt::AlignCenter, text);
    return pixmap;
}

void TaskCard::fillContextMenu(QMenu& menu) {
    FocusMenuStyle::apply(menu);
    TaskStore* store = &store_;
    TaskItem task = task_;
    FocusController* focus = focus_;
    Preferences* prefs = &prefs_;
    menu.addAction(task.isDone ? QStringLiteral("Mark as Not Done") : QStringLiteral("Mark as Done"),
                   [store, task] { store->toggle(task); });
    menu.addAction(QStringLiteral("Focus on This"), [focus, prefs, task] {
        if (focus) focus->start(static_cast<double>(prefs->focusDefaultMinutes()), task.title);
    });
    menu.addSeparator();
    TaskPlanMenuItems::addTo(menu, task, store_);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete"), [store, task] { store->remove(task); });
}

void TaskCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::white(hovering_ ? 0.12 : 0.07));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

void TaskCard::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void TaskCard::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

void TaskCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedAt_ = event->globalPosition().toPoint();
    QWidget::mousePressEvent(event);
}

void TaskCard::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    if ((event->globalPosition().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    pressedAt_.reset();
    // The drop moves the card to another column: the board retires this one
    // only after the drag has returned.
    QPixmap preview = dragPreview();
    {
        TaskViewKit::BusyScope busy(this);
        CopyDrop::dragOut(this, TaskDragItem::makeMimeData(task_), preview);
    }
    hovering_ = rect().contains(mapFromGlobal(QCursor::pos()));
    update();
}

void TaskCard::mouseReleaseEvent(QMouseEvent* event) {
    pressedAt_.reset();
    QWidget::mouseReleaseEvent(event);
}

void TaskCard::contextMenuEvent(QContextMenuEvent* event) {
    // Not a child of the card: an entry can take the card away while the menu runs.
    QMenu menu;
    fillContextMenu(menu);
    TaskViewKit::BusyScope busy(this);
    menu.exec(event->globalPos());
}

}  // namespace brimlet
