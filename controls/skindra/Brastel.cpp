#include "controls/skindra/Brastel.h"

#include <algorithm>
#include <cstring>

#include "common/log/LogFront.h"
#include "common/runtime/TextConversion.h"

namespace skindra {

void _EXCEPTION_INFO::setFile(const char* source) {
    std::memset(file, 0, sizeof file);
    const std::size_t length = std::min(std::strlen(source), sizeof file - 3);
    std::memcpy(file, source, length);
    std::memcpy(file + length, "\r\n", 2);
}

CErrorLog::CErrorLog(const wchar_t* className) : _className(className) {}

bool CErrorLog::WriteErrorLog(const _EXCEPTION_INFO* info, wchar_t* extra) const {
    if (info == nullptr) {
        return false;
    }
    std::string file(info->file, ::strnlen(info->file, sizeof info->file));
    while (!file.empty() && (file.back() == '\n' || file.back() == '\r')) file.pop_back();
    std::string text = lumo::text::WideToUtf8(_className) + "::" + lumo::text::WideToUtf8(info->function) + ": " +
                       lumo::text::WideToUtf8(info->message) + " (" + file + ":" + std::to_string(info->line) +
                       ", error " + std::to_string(info->lastError) + ")";
    if (extra != nullptr) {
        text += " " + lumo::text::WideToUtf8(extra);
    }
    Log::Error(text);
    return true;
}

void FillDCRect(const DrawContext& dc, const Rect& rect, COLORREF colour) {
    if (dc.surface != nullptr) {
        FillRect(*dc.surface, rect.offset(dc.x, dc.y), ToPixel(colour));
    }
}

std::unique_ptr<Bitmap> GetDCBackBitmap(const DrawContext& dc, int cx, int cy) {
    if (dc.surface == nullptr || cx <= 0 || cy <= 0) {
        return nullptr;
    }
    auto back = std::make_unique<Bitmap>(cx, cy);
    Copy(*back, 0, 0, *dc.surface, dc.x, dc.y, cx, cy);
    return back;
}

std::unique_ptr<Bitmap> CopyBitmap(const Bitmap* bitmap) {
    return bitmap == nullptr ? nullptr : std::make_unique<Bitmap>(*bitmap);
}

void ReleaseGDIHandle(std::unique_ptr<Bitmap>* bitmap) {
    if (bitmap != nullptr) bitmap->reset();
}

}  // namespace skindra
