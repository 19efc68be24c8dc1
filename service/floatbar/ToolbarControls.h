#pragma once

#include <vector>

#include "platform/ui/UIWindow.h"

// The toolbar's controls by name, and the three groups of panel buttons
// (the idle panel's, the recording panel's with captions and without).
// Every name looked up must be in the layout: Check refuses a layout that
// lacks one, so a lookup never gives nothing. UI thread only.
class ToolbarControls {
public:
    using Control = platform::ui::Control;

    explicit ToolbarControls(platform::ui::UIWindow& window) : _window(window) {}

    // Throws platform::ui::LayoutError naming the first control the window's
    // layout lacks; else gathers the groups.
    void Check();

    Control* C(const char* name) const { return _window.findControl(name); }
    void Show(const char* name, bool visible = true) const { C(name)->setVisible(visible); }
    void Hide(const char* name) const { Show(name, false); }

    // The panel opens and folds by trading these two heights: "processrelate"
    // (the empty part above) and "processbk" (the panel).
    void SetHeights(int relate, int bk) const;
    int RelateHeight() const { return C("processrelate")->fixedHeight(); }

    const std::vector<Control*>& IdleGroup() const { return _idleGroup; }
    // The recording panel's buttons of the caption mode, and of the other mode.
    const std::vector<Control*>& ActiveRecordGroup(bool noCaption) const {
        return noCaption ? _noCaptionGroup : _captionGroup;
    }
    const std::vector<Control*>& OtherRecordGroup(bool noCaption) const {
        return noCaption ? _captionGroup : _noCaptionGroup;
    }
    static void SetGroupVisible(const std::vector<Control*>& group, bool visible);
    // Hides the buttons of all three panels.
    void HideGroups() const;

private:
    platform::ui::UIWindow& _window;
    std::vector<Control*> _idleGroup;
    std::vector<Control*> _captionGroup;
    std::vector<Control*> _noCaptionGroup;
};
