#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string_view>

class QLabel;
class QScrollArea;
class QWidget;

namespace brimlet {

// Small helpers the task views share: plain-text labels in the panel's font
// and colours set through the palette (style sheets cost a polish per label).
namespace TaskViewKit {

QString qt(std::string_view text);
void setTextColor(QWidget& widget, const QColor& color);
// A plain-text label (titles are never rich text).
QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent);
// A frameless scroll area without scroll bars over the panel's black,
// scrolling `content` in one direction.
QScrollArea* scrollArea(QWidget* content, Qt::Orientation direction, QWidget* parent);

// Marks a widget as running a nested loop of its own (a menu, a drag) for
// the scope: a widget that an entry takes away meanwhile is retired only
// once the loop has returned.
class BusyScope {
public:
    explicit BusyScope(QWidget* widget);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QWidget* widget_;
    class QObject* guard_;
};

// Takes a row or card out of sight now and deletes it on a later turn, once
// neither it nor a child of it runs a menu or a drag.
void retire(QWidget* widget);

}  // namespace TaskViewKit

}  // namespace brimlet
