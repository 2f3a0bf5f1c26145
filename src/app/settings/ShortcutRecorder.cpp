/*
 * Turns the next suitable key press into the stored value of a setting. start() suspends the hot
 * keys and puts an event filter on the whole application; the filter passes key presses to
 * handle(), which stores, clears, cancels or refuses. stop() undoes both steps, and refresh()
 * redraws the buttons and the note from the binding and the recording state. Each start must be
 * matched by a stop, or the hot keys stay suspended.
 */
#include "app/settings/ShortcutRecorder.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "app/kit/HotKeyCenter.h"
#include "app/kit/SettingsStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/settings/RecordedKey.h"
#include "core/settings/ShortcutKeys.h"
#include "platform/Platform.h"
#include "platform/SystemSoundPlayer.h"

namespace brimlet {

ShortcutRecorder::ShortcutRecorder(PrefBinding<std::optional<KeyCombo>> binding, HotKeyCenter* hotKeys, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)), hotKeys_(hotKeys) {
    // Read from the member, since the parameter has already been moved from.
    setObjectName(QString::fromStdString(binding_.key));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    main_ = SettingsStyle::button(QString());
    main_->setMinimumWidth(130);
    main_->setObjectName(QStringLiteral("record"));
    remove_ = new QPushButton;
    remove_->setObjectName(QStringLiteral("remove"));
    remove_->setFlat(true);
    remove_->setCursor(Qt::PointingHandCursor);
    remove_->setToolTip(QStringLiteral("Remove shortcut"));
    remove_->setIcon(Symbols::icon("xmark.circle.fill", Theme::secondary()));
    remove_->setIconSize({16, 16});
    remove_->setFixedSize(22, 22);
    remove_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }"));
    conflict_ = SettingsStyle::label(QString(), SettingsStyle::Text::caption);
    conflict_->setObjectName(QStringLiteral("conflict"));
    conflict_->setStyleSheet(QStringLiteral("QLabel { color: #ff9f0a; }"));
    conflict_->hide();
    layout->addWidget(main_);
    layout->addWidget(remove_);
    layout->addWidget(conflict_);
    beep = [] { Platform::sounds().beep(); };
    // The filter takes only key events, so a mouse click still reaches this button and ends a
    // recording.
    connect(main_, &QPushButton::clicked, this, [this] { recording_ ? stop() : start(); });
    connect(remove_, &QPushButton::clicked, this, [this] {
        binding_.set(std::nullopt);
        refresh();
    });
    refresh();
}

ShortcutRecorder::~ShortcutRecorder() {
    // The child buttons still exist in this destructor body, so the refresh() inside stop() can
    // still use them.
    stop();
}

void ShortcutRecorder::start() {
    // Ends a recording already under way, so each suspend() is paired with one resume() and the
    // filter is not left installed.
    stop();
    recording_ = true;
    refused_.reset();
    if (hotKeys_) hotKeys_->suspend();
    qApp->installEventFilter(this);
    refresh();
}

void ShortcutRecorder::stop() {
    // Does nothing when the filter is not installed, so stop() may be called at any time; the
    // check below keeps resume() from running without a suspend().
    qApp->removeEventFilter(this);
    if (!recording_) return;
    recording_ = false;
    if (hotKeys_) hotKeys_->resume();
    refresh();
}

// Only a stored, removed or cancelled key ends the recording. An unknown, refused or already held
// one leaves it running for another try.
void ShortcutRecorder::handle(std::optional<uint32_t> keyCode, uint32_t carbonModifiers, const std::string& label) {
    if (!keyCode) {
        if (beep) beep();
        return;
    }
    switch (ShortcutKeys::judge(*keyCode, carbonModifiers)) {
        case ShortcutKeys::Outcome::remove:
            binding_.set(std::nullopt);
            stop();
            break;
        case ShortcutKeys::Outcome::cancel:
            stop();
            break;
        case ShortcutKeys::Outcome::record: {
            KeyCombo combo{*keyCode, carbonModifiers, label};
            if (auto holder = heldElsewhere ? heldElsewhere(combo) : std::nullopt) {
                // Two shortcuts on one combination: only one could ever work.
                refused_ = holder;
                if (beep) beep();
                // Shows the holder's name at once; it stays until another held combination
                // replaces it or the recording ends.
                refresh();
                break;
            }
            // Stored before stop(), whose refresh() reads the binding to label the button.
            binding_.set(std::move(combo));
            stop();
            break;
        }
        case ShortcutKeys::Outcome::refuse:
            if (beep) beep();
            break;
    }
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_) return false;
    QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease) return false;
    // Only keys aimed at this window: a panel's text field keeps its keys.
    auto* target = qobject_cast<QWidget*>(watched);
    // Key events also pass through objects that are not widgets, such as the native window; those
    // go on, so a press is handled at the widget it is delivered to.
    if (!target || target->window() != window()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        event->accept();  // so no shortcut of the window takes the key first
        return true;
    }
    // Releases and repeats are swallowed too: a release could otherwise act on the focused widget,
    // and a held key would be judged again and again.
    if (type == QEvent::KeyRelease) return true;
    if (key->isAutoRepeat()) return true;
    // A press that gives no recorded key is swallowed without a beep.
    if (auto recorded = RecordedKey::from(*key)) handle(recorded->keyCode, recorded->carbonModifiers, recorded->label);
    return true;
}

void ShortcutRecorder::hideEvent(QHideEvent* event) {
    // The filter covers the whole window, so a recorder left running in a hidden pane would go on
    // swallowing keys meant for the visible one.
    stop();
    QWidget::hideEvent(event);
}

void ShortcutRecorder::refresh() {
    std::optional<KeyCombo> combo = binding_.get();
    QString colour = QStringLiteral("white");
    if (recording_) {
        main_->setText(QStringLiteral("Type a shortcut\u2026"));
        colour = SettingsStyle::accent().name();
    } else if (combo) {
        main_->setText(QString::fromStdString(ShortcutKeys::text(*combo)));
    } else {
        main_->setText(QStringLiteral("Record Shortcut"));
        colour = QStringLiteral("rgba(255,255,255,0.6)");
    }
    main_->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(colour));
    std::optional<QString> note;
    // While recording, the note names the holder of the refused combination; otherwise it names
    // another holder of the stored one. With neither, the label is emptied and hidden.
    if (recording_ && refused_)
        note = QStringLiteral("Already used for \u201C%1\u201D").arg(*refused_);
    else if (!recording_ && combo && heldElsewhere)
        if (auto holder = heldElsewhere(*combo)) note = QStringLiteral("Also used for \u201C%1\u201D").arg(*holder);
    conflict_->setText(note.value_or(QString()));
    conflict_->setVisible(note.has_value());
    bool removable = combo.has_value() && !recording_;
    remove_->setEnabled(removable);
    // Kept in the layout while unusable, so the row never shifts.
    QSizePolicy policy = remove_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    remove_->setSizePolicy(policy);
    remove_->setVisible(removable);
}

}  // namespace brimlet
