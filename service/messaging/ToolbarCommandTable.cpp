#include "service/messaging/ToolbarCommandTable.h"

// The message names go out as they stand, "c2c_videoeopn" and
// "c2c_viceoclose" included: the web-page client knows them so.
const ToolbarCommand ToolbarCommandTable[27] = {
    {"openMain", 0, "c2nw_openmainwindow"},
    {"entryCourse", 1, "c2nw_entrycourse"},
    {"entrywebsite", 2, "c2nw_entrywebsite"},
    {"openCache", 3, "c2c_openCache"},
    {"zimu", 4, "c2nw_captionmodel"},
    {"nozimu", 5, "c2nw_nocaptionmodel"},
    {"set", 6, "c2nw_set"},
    {"help", 7, "c2nw_help"},
    {"exit", 8, "c2nw_exit"},
    {"logout", 9, "c2nw_logout"},
    {"pause", 10, "c2nw_recordpause"},
    {"resume", 11, "c2nw_recordresume"},
    {"stop", 12, "c2nw_recordstop"},
    {"start", 13, "c2nw_startrecord"},
    {"uploadlist", 14, "c2nw_showuploadlist"},
    {"expandzm", 15, "c2nw_expandzm"},
    {"startupload", 16, "c2c_startUpload"},
    {"pauseupload", 17, "c2c_pauseUpload"},
    {"encheck", 18, "c2c_encheck"},
    {"feedback", 19, "c2nw_feedback"},
    {"area", 20, "c2nw_area"},
    {"fullscreen", 21, "c2nw_fullscreen"},
    {"audiomic", 22, "c2nw_audiomic"},
    {"audioall", 23, "c2nw_audioall"},
    {"audiorender", 24, "c2nw_audiorender"},
    {"videoOpen", 25, "c2c_videoeopn"},
    {"videoClose", 26, "c2c_viceoclose"},
};

const ToolbarCommand* FindToolbarCommand(std::string_view word) {
    for (const auto& command : ToolbarCommandTable) {
        if (word == command.word) return &command;
    }
    return nullptr;
}

const ToolbarCommand* FindToolbarCommand(int id) {
    for (const auto& command : ToolbarCommandTable) {
        if (command.id == id) return &command;
    }
    return nullptr;
}
