#pragma once

#include <string_view>

// A button or menu item of the floating toolbar and the tray menu: its
// control word, its command id (its index in the table) and the message
// name that the web-page client gets as "cmdtype" of "clientcmd".
struct ToolbarCommand {
    const char* word;
    int id;
    const char* message;
};

extern const ToolbarCommand ToolbarCommandTable[27];

// By control word (first match) or by id; null when none.
const ToolbarCommand* FindToolbarCommand(std::string_view word);
const ToolbarCommand* FindToolbarCommand(int id);
