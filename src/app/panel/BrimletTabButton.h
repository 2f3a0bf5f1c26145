#pragma once

#include "app/kit/BrimletIconButton.h"

namespace brimlet {

// A header tab button: the view kit's round icon button with an optional
// orange dot over its top-right corner (pending approvals on Agents).
class BrimletTabButton : public BrimletIconButton {
    Q_OBJECT
public:
    using BrimletIconButton::BrimletIconButton;

    void setBadge(bool badge);
    bool hasBadge() const { return badge_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool badge_ = false;
};

}  // namespace brimlet
