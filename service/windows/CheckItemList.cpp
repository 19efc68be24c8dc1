#include "service/windows/CheckItemList.h"

bool CheckItemList::AddItem(std::unique_ptr<platform::ui::Control> row, CheckItemState state, const std::string& text,
                            int position, const std::string& link, const Icons& icons) {
    if (!row || row->children().size() < kItemCount) return false;
    platform::ui::Control* const raw = row.get();
    const std::string* icon = &icons.waiting;
    if (state == kCheckPassed) icon = &icons.passed;
    if (state == kCheckWarning) icon = &icons.warning;
    if (state == kCheckFailed) icon = &icons.failed;
    ItemOf(raw, kIcon)->setBkImage(*icon);
    raw->setTag(state == kCheckWaiting ? kWaitingTag : kActiveTag);
    ItemOf(raw, kBusy)->setVisible(false);
    ItemOf(raw, kText)->setText(text);
    ItemOf(raw, kText)->setToolTip(text);
    if (text.find("主题") != std::string::npos) {
        ItemOf(raw, kThemeFirst)->setVisible(true);
        ItemOf(raw, kThemeSecond)->setVisible(true);
    }
    if (!link.empty()) {
        ItemOf(raw, kHelp)->setUserData(link);
        ItemOf(raw, kHelp)->setVisible(true);
    }
    add(std::move(row), position != 0 ? static_cast<std::size_t>(position) : SIZE_MAX);
    return true;
}

platform::ui::Control* CheckItemList::Row(int index) const {
    if (index < 0 || index >= RowCount()) return nullptr;
    return children()[static_cast<std::size_t>(index)].get();
}

platform::ui::Control* CheckItemList::ItemOf(platform::ui::Control* row, Item item) {
    return row->children()[static_cast<std::size_t>(item)].get();
}

void CheckItemList::doEvent(platform::ui::ControlEvent& event) {
    if (!_drag.consume(*this, event)) Control::doEvent(event);
}
