#pragma once

#include "platform/ui/UIWindow.h"

// A small tip by its owner window: shown on 3025, placed by its owner and
// shown on 3026, hidden again when its timer 1625 fires; closing it only
// hides it and tells the owner.
class TipWindow : public platform::ui::UIWindow {
public:
    static constexpr platform::MessageId kShow = 3025;
    static constexpr platform::MessageId kShowByOwner = 3026;
    static constexpr platform::TimerId kHideTimer = 1625;

protected:
    explicit TipWindow(platform::WindowHandle owner) : _owner(owner) { setRole(platform::WindowRole::Tooltip); }

    // Places the tip by its owner and shows it.
    virtual void ShowByOwner() = 0;
    // The tip was closed, and is hidden: the owner hears of it.
    virtual void TellOwnerClosed() = 0;
    // The tip's place centred on its owner, 30 pixels higher.
    platform::Rect CentredAboveOwner() const;

    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

    const platform::WindowHandle _owner;
};
