#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace brimlet {

// The monospaced face of the agent views (commands, changed lines, snippets).
QFont agentMonospaceFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// One line of plain text, elided at the end when it does not fit: texts from
// agents are never read as markup.
class AgentLineLabel : public QWidget {
    Q_OBJECT
public:
    AgentLineLabel(const QFont& font, const QColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace brimlet
