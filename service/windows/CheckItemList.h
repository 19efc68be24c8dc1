#pragma once

#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/ScrollDrag.h"
#include "service/windows/CheckRecords.h"

// The list of the environment check's rows (the layout element
// "CheckItemlist", a tile layout of one column). Each row is a container
// built from the row layout with six items: the state icon, the busy
// indicator, the text, two controls of a theme row (one the button
// "change"), and the help link "nethelp" whose user data holds the address.
//
// A row's tag drives the waiting animation: bits 0-3 are 0 while it waits
// and 5 otherwise, bits 8-11 hold the animation frame (0-2). The list
// scrolls by drag and fling on its timer 10.
class CheckItemList : public platform::ui::Control {
public:
    enum Item { kIcon = 0, kBusy = 1, kText = 2, kThemeFirst = 3, kThemeSecond = 4, kHelp = 5, kItemCount = 6 };

    // The icon names of a row as it is built, for the four states that have
    // one (waiting, passed, warning, failed).
    struct Icons {
        std::string waiting, passed, warning, failed;
    };

    CheckItemList() : Control("CheckItemlist", Arrange::Tile) {}

    // Puts the built row in place with its state, text and link: at
    // `position` (0 appends). False when the row has not its six items.
    bool AddItem(std::unique_ptr<platform::ui::Control> row, CheckItemState state, const std::string& text,
                 int position, const std::string& link, const Icons& icons);

    int RowCount() const { return static_cast<int>(children().size()); }
    platform::ui::Control* Row(int index) const;
    static platform::ui::Control* ItemOf(platform::ui::Control* row, Item item);

    platform::ui::ScrollDrag* scrollDrag() override { return &_drag; }
    void doEvent(platform::ui::ControlEvent& event) override;

    static constexpr std::uintptr_t kWaitingTag = 0;
    static constexpr std::uintptr_t kActiveTag = 5;

private:
    platform::ui::ScrollDrag _drag;
};
