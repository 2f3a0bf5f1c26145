/*
 * Shows one line of red text with an optional button while a save has failed, and stays hidden the
 * rest of the time. The owner drives it through setProblem and setDiscardable, which are
 * independent, and a click only calls onDiscard if one is set, so removing the notice is left to
 * the owner.
 */
#include "app/tasks/SaveProblemNotice.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/kit/PillButton.h"

namespace brimlet {

SaveProblemNotice::SaveProblemNotice(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);  // the system's error text, never markup
    label_->setWordWrap(true);
    QFont font = label_->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    label_->setFont(font);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0x6B, 0x5E));
    label_->setPalette(palette);
    row->addWidget(label_, 1);
    discard_ = new PillButton(QStringLiteral("Discard"), this);
    discard_->setToolTip(QStringLiteral("Forget the changes that were not saved"));
    connect(discard_, &QAbstractButton::clicked, this, [this] {
        if (onDiscard) onDiscard();
    });
    discard_->hide();
    row->addWidget(discard_);
    hide();
}

void SaveProblemNotice::setProblem(const QString& problem) {
    QString reason = problem.trimmed();
    // A full stop is added only when missing, so "Disk full" reads "Not saved: Disk full. Trying
    // again…" and "Disk full." gives the same line.
    if (!reason.isEmpty() && !reason.endsWith(u'.')) reason += u'.';
    label_->setText(reason.isEmpty() ? QString() : QStringLiteral("Not saved: ") + reason +
                                                       QStringLiteral(" Trying again\u2026"));
    setVisible(!problem.isEmpty());
}

QString SaveProblemNotice::text() const {
    // isHidden looks at this widget's own flag, so the text is still returned when only a parent
    // is not on screen.
    return isHidden() ? QString() : label_->text();
}

void SaveProblemNotice::setDiscardable(bool discardable) {
    discard_->setVisible(discardable);
}

}  // namespace brimlet
