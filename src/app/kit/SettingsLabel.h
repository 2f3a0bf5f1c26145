#pragma once

#include <QLabel>
#include <QTextLayout>
#include <map>
#include <memory>

namespace brimlet {

// A plain-text label that keeps its shaped text: painting, and the height it
// needs at a width, reuse it until the text, font or width change. Shaping
// text again on every paint is most of what a settings pane costs to draw.
// Rich text, pixmaps and mnemonics are left to the label itself.
class SettingsLabel : public QLabel {
public:
    explicit SettingsLabel(const QString& text = {}, QWidget* parent = nullptr);
    ~SettingsLabel() override;

    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool drawsItself() const;
    void forgetIfChanged() const;
    void shape(qreal width) const;

    mutable QString laidOut_;
    mutable bool wrapped_ = false;
    mutable std::map<int, int> heights_;
    mutable std::unique_ptr<QTextLayout> shaped_;
    mutable qreal shapedWidth_ = -1;
    mutable qreal blockHeight_ = 0;
};

}  // namespace brimlet
