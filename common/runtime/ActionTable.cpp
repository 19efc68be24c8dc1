#include "common/runtime/ActionTable.h"

int LookupAction(ActionTable table, std::string_view word) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (word == table[i]) {
            return static_cast<int>(i);
        }
    }
    return kUnknownCommand;
}
