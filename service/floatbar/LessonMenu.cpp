#include "service/floatbar/LessonMenu.h"

#include "platform/ui/SkinFiles.h"

namespace {

using platform::ui::Control;
using platform::ui::MenuWnd;

constexpr const char* kLineColor = "#FFF0F0F3";

struct Item {
    int position;
    const char* name;
    const char* text;
    const char* icon;  // null: a separator
    bool waitsForRecording;
};

Control* AddItem(MenuWnd& menu, const Item& item, int dpi, bool recording) {
    if (item.icon == nullptr) return menu.InsertSeparator(item.position, item.name, kLineColor);
    Control* element = menu.InsertItem(item.position, item.name, item.text);
    SetMenuIconSizeByDpi(*element, dpi);
    SetMenuIconByDpi(*element, item.icon, dpi);
    if (item.waitsForRecording && recording) element->setEnabled(false);
    return element;
}

void Rename(MenuWnd& menu, const char* name, const char* text, int dpi) {
    if (Control* item = menu.ItemAt(1)) {
        item->setAttribute("name", name);
        item->setText(text);
        SetMenuIconSizeByDpi(*item, dpi);
    }
}

}  // namespace

int MenuDpiBand(int dpi) {
    if (dpi <= 96) return 0;
    if (dpi <= 144) return 1;
    if (dpi <= 192) return 2;
    if (dpi <= 240) return 3;
    return 4;
}

std::string MenuFileOfDpi(int dpi) {
    return platform::ui::SkinFiles::variantName("menu.xml", platform::ui::SkinFiles::dpiBandSuffix(dpi));
}

void SetMenuIconSizeByDpi(Control& item, int dpi) {
    const std::string side = std::to_string(16 + 8 * MenuDpiBand(dpi));
    item.setAttribute("iconsize", side + "," + side);
}

void SetMenuIconByDpi(Control& item, const std::string& base, int dpi) {
    const std::string suffix = platform::ui::SkinFiles::imageSuffix(platform::ui::SkinFiles::dpiBandSuffix(dpi));
    item.setAttribute("icon", base + suffix + ".png");
}

void FillLessonMenu(MenuWnd& menu, const LessonMenuFacts& facts, int dpi) {
    if (!facts.loggedIn) {
        Rename(menu, "entrywebsite", "访问Lumora网站", dpi);
        AddItem(menu, {3, "encheck", "故障检测", "S10\\enCheck", false}, dpi, false);
        AddItem(menu, {4, "feedback", "用户反馈", "S10\\feedback", false}, dpi, false);
        menu.ResizeMenu();
        return;
    }
    if (facts.recording) {
        for (int position : {0, 2}) {
            if (Control* item = menu.ItemAt(position)) item->setEnabled(false);
        }
    }
    Rename(menu, "entryCourse", "进入全部微课", dpi);
    if (facts.hasToolbar) {
        AddItem(menu,
                facts.noCaption ? Item{3, "zimu", "切换成有字幕模式", "S10\\zmHide", true}
                                : Item{3, "nozimu", "切换成无字幕模式", "S10\\zmShow", true},
                dpi, facts.recording);
        AddItem(menu,
                facts.areaMode ? Item{4, "fullscreen", "切换成全屏录制模式", "S10\\area", true}
                               : Item{4, "area", "切换成区域录制模式", "S10\\fullscreen", true},
                dpi, facts.recording);
    }
    static const Item kItems[] = {
        {6, "uploadlist", "上传列表", "S10\\uploadList", false},
        {7, "startupload", "开始上传全部任务", "S10\\startUpload_show", false},
        {8, "pauseupload", "暂停上传全部任务", "S10\\uploadPause", false},
        {9, "line2", "", nullptr, false},
        {10, "set", "设置", "S10\\set", true},
        {12, "encheck", "故障检测", "S10\\enCheck", false},
        {13, "feedback", "用户反馈", "S10\\feedback", false},
        {14, "line3", "", nullptr, false},
        {15, "logout", "注销", "S10\\logout", true},
    };
    for (const Item& item : kItems) {
        Control* element = AddItem(menu, item, dpi, facts.recording);
        const std::string name = item.name;
        if (name == "startupload" && facts.uploads.paused == 0) element->setEnabled(false);
        if (name == "pauseupload" && facts.uploads.running == 0) element->setEnabled(false);
    }
    menu.ResizeMenu();
}
