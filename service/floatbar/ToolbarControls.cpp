#include "service/floatbar/ToolbarControls.h"

#include <string>

#include "platform/ui/LayoutBuilder.h"

namespace {

// Every control the toolbar looks up: a layout without one of them is refused.
const char* const kControls[] = {
    "uisingle",
    "zmtype",
    "areatype",
    "camelinloagin",
    "mixaudio",
    "mainpanel",
    "record_start",
    "login",
    "login_exp",
    "username",
    "n_login_hide",
    "record_stop",
    "record_pause",
    "record_resume",
    "camelinrecord",
    "zmt",
    "record",
    "record_exp",
    "time_single",
    "processbottom",
    "record_stop_nzm",
    "record_pause_nzm",
    "record_resume_nzm",
    "camelinrecord_nzm",
    "record_nzm",
    "record_exp_nzm",
    "time",
    "reddot",
    "timelayout",
    "time_nzm",
    "reddot_nzm",
    "timelayout_nzm",
    "reddot_single",
    "timelayout_single",
    "processbk",
    "processrelate",
    "zwf",
    "progress1",
    "progress1_single",
    "ringf",
    "ringf_single",
    "record_logo",
    "record_logo_expand",
    "record_flash",
    "n_login_logo",
    "processOnline",
    "processOffline",
};
const char* const kIdleGroup[] = {"zmtype", "areatype", "camelinloagin", "mixaudio", "mainpanel", "record_start"};
const char* const kCaptionGroup[] = {"record_stop", "record_pause", "record_resume", "camelinrecord", "zmt",
                                     "record",      "record_exp",   "time_single",   "processbottom"};
const char* const kNoCaptionGroup[] = {"record_stop_nzm",   "record_pause_nzm", "record_resume_nzm",
                                       "camelinrecord_nzm", "record_nzm",       "record_exp_nzm"};

}  // namespace

void ToolbarControls::Check() {
    for (const char* name : kControls) {
        if (C(name) == nullptr) {
            throw platform::ui::LayoutError(std::string("the toolbar's layout has no control \"") + name + "\"");
        }
    }
    _idleGroup.clear();
    _captionGroup.clear();
    _noCaptionGroup.clear();
    for (const char* name : kIdleGroup) _idleGroup.push_back(C(name));
    for (const char* name : kCaptionGroup) _captionGroup.push_back(C(name));
    for (const char* name : kNoCaptionGroup) _noCaptionGroup.push_back(C(name));
}

void ToolbarControls::SetHeights(int relate, int bk) const {
    C("processrelate")->setFixedHeight(relate);
    C("processbk")->setFixedHeight(bk);
}

void ToolbarControls::SetGroupVisible(const std::vector<Control*>& group, bool visible) {
    for (Control* control : group) control->setVisible(visible);
}

void ToolbarControls::HideGroups() const {
    SetGroupVisible(_idleGroup, false);
    SetGroupVisible(_captionGroup, false);
    SetGroupVisible(_noCaptionGroup, false);
}
