#include "mqclient/zelk_errors.h"

namespace ZELK {

std::string errorText(int code) {
    if (code < 0 || code >= ZELK_ERROR_COUNT) {
        return "错误编码号超出范围";
    }
    return zelk_error_texts[code];
}

}  // namespace ZELK
