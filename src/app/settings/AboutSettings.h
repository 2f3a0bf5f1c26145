#pragma once

#include <QWidget>

namespace brimlet {

// The icon, name, version and what the application does, with its data
// folder and a way to quit.
class AboutSettings : public QWidget {
    Q_OBJECT
public:
    explicit AboutSettings(QWidget* parent = nullptr);
};

}  // namespace brimlet
