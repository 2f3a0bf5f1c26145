#pragma once

#include <QComboBox>
#include <QScrollArea>
#include <functional>
#include <utility>
#include <vector>

#include "app/kit/PrefBinding.h"
#include "core/storage/Signal.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace brimlet {

class Preferences;
class SettingsGroup;

// A pane of the settings window: titled groups of rows, each control bound
// to one setting. Controls show the value stored now (clamped to their
// range) and write only when the user changes them; every control is
// redrawn after any setting or followed service changes.
class SettingsForm : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsForm(Preferences& prefs, QWidget* parent = nullptr);
    ~SettingsForm() override;

    Preferences& prefs() const { return prefs_; }

    // Starts a group of rows under a header (none when empty).
    void section(const QString& header = {});
    // A note below the current group.
    QLabel* footer(const QString& text);
    // Text above the groups, outside any group.
    QLabel* intro(const QString& text);

    // Rows of the current group.
    QWidget* addRow(QWidget* row);
    QWidget* labeledRow(const QString& label, QWidget* control);
    QCheckBox* toggle(const QString& label, PrefBinding<bool> binding);
    // A slider row with the value text in a box of `valueWidth`; `step` 0 is continuous.
    QSlider* slider(const QString& label, PrefBinding<double> binding, double minimum, double maximum, double step,
                    std::function<QString(double)> valueText, int valueWidth = 48);
    QSpinBox* stepper(const QString& label, PrefBinding<int64_t> binding, int minimum, int maximum, int step,
                      const QString& suffix);
    template <class T>
    QComboBox* picker(const QString& label, PrefBinding<T> binding, std::vector<std::pair<T, QString>> choices);
    QLabel* note(const QString& text);
    // A row of "label … value", the value text computed on every refresh.
    QLabel* valueRow(const QString& label, std::function<QString()> value);
    // An orange warning with its symbol, and an optional button at the right.
    QWidget* warning(const QString& text, QPushButton* button = nullptr);
    // Buttons at the left and the right of one row.
    QWidget* buttonRow(const std::vector<QWidget*>& left, const std::vector<QWidget*>& right);
    // Ends the form (the rest of the height stays empty).
    void finish();

    // Runs `refresh` now and after every change.
    void onRefresh(std::function<void()> refresh);
    void showWhen(QWidget* widget, std::function<bool()> condition);
    void enableWhen(QWidget* widget, std::function<bool()> condition);
    // Redraw also when `object` emits `signal`.
    template <class Object, class Signal>
    void follow(Object* object, Signal signal) {
        if (object) connect(object, signal, this, &SettingsForm::scheduleRefresh);
    }
    void refreshNow();
    void scheduleRefresh();

protected:
    // Every control shows the present value when the pane comes on screen.
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* column_ = nullptr;
    SettingsGroup* group_ = nullptr;
    Preferences& prefs_;
    std::vector<std::function<void()>> refreshers_;
    Subscription willChange_;
    bool refreshPending_ = false;
};

template <class T>
QComboBox* SettingsForm::picker(const QString& label, PrefBinding<T> binding,
                                std::vector<std::pair<T, QString>> choices) {
    auto* box = new QComboBox;
    box->setObjectName(QString::fromStdString(binding.key));
    for (const auto& [value, title] : choices) box->addItem(title);
    labeledRow(label, box);
    connect(box, &QComboBox::activated, this, [binding, choices](int index) {
        if (index >= 0 && static_cast<size_t>(index) < choices.size()) binding.set(choices[index].first);
    });
    onRefresh([box, binding, choices] {
        const QSignalBlocker blocker(box);
        T now = binding.get();
        int index = -1;
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].first == now) index = static_cast<int>(i);
        box->setCurrentIndex(index);
    });
    return box;
}

}  // namespace brimlet
