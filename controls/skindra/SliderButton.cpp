#include "controls/skindra/SliderButton.h"

#include <algorithm>

#include "controls/skindra/Resources.h"

namespace skindra {

CSliderButton::CSliderButton() : CErrorLog(L"CSliderButton") {}

void CSliderButton::Fail(const wchar_t* message, int line) {
    _EXCEPTION_INFO info;
    info.function = L"InitCtrl";
    info.message = message;
    info.line = line;
    info.lastError = 2;
    info.setFile("SliderButton");
    WriteErrorLog(&info, nullptr);
}

void CSliderButton::InitCtrl(unsigned thumbId, const std::string& tooltip, int maximum, unsigned message,
                             unsigned parameter) {
    if (message != 0) {
        _message = message;
        _parameter = parameter;
    }
    _thumb = LoadBitmapResource(thumbId);
    if (_thumb.empty()) Fail(L"加载资源文件失败！", 132);
    _maximum = maximum;
    _position = 0;
    _pixel = 0;
    _tooltip = tooltip;
}

void CSliderButton::SetCurPos(int value) {
    _position = std::min(value, _maximum);
    // A slider without a range (a maximum of 0) stays at its start.
    _pixel = _maximum == 0 ? 0 : static_cast<int>(static_cast<float>(GetWidth()) * value / _maximum);
    if (_maximum == 0) _position = 0;
    SendOwerMessage();
    Invalidate();
}

void CSliderButton::SetRatio(float ratio) {
    _position = static_cast<int>(static_cast<float>(_maximum) * ratio);
    _pixel = static_cast<int>(static_cast<float>(GetWidth()) * ratio);
}

float CSliderButton::GetRatio() const {
    return _maximum == 0 ? 0.0f : static_cast<float>(_position) / static_cast<float>(_maximum);
}

int CSliderButton::SendOwerMessage() {
    if (_message == 0) return 0;
    Control* parent = GetParent();
    if (parent == nullptr) return 0;
    if (Control* owner = parent->GetParent()) owner->SendMessage(_message, _parameter, _position);
    return 1;
}

void CSliderButton::OnLButtonDown(int x, int) {
    _pixel = x;
    const int width = GetWidth();
    // A slider of no width has nowhere to click but its start.
    _position = width == 0 ? 0 : static_cast<int>(static_cast<float>(x) / static_cast<float>(width) * _maximum);
    Invalidate();
    SendOwerMessage();
}

bool CSliderButton::OnSetCursor() {
    if (ControlHost* h = host()) h->setCursor(Cursor::Hand);
    return true;
}

void CSliderButton::Paint(const DrawContext& dc) {
    const Rect client = GetClientRect();
    if (client.empty() || dc.surface == nullptr) return;
    if (!m_memBitmap || m_memBitmap->width() != client.width() || m_memBitmap->height() != client.height()) {
        m_memBitmap = std::make_unique<Bitmap>(client.width(), client.height());
    }
    Bitmap& picture = *m_memBitmap;
    FillRect(picture, client, ToPixel(RGB(0, 0, 0)));
    // The rounded track: a black outline with corners of 4 x 4, filled with the brush.
    FillRect(picture, {1, 1, client.right - 1, client.bottom - 1}, ToPixel(_background));
    for (const auto& [x, y] :
         {std::pair{1, 1}, {client.right - 2, 1}, {1, client.bottom - 2}, {client.right - 2, client.bottom - 2}}) {
        if (picture.bounds().contains(x, y)) picture.set(x, y, ToPixel(RGB(0, 0, 0)));
    }
    FillRect(picture, {0, 1, _pixel, client.bottom - 1}, ToPixel(_finish));
    if (_pixel > client.width() - _thumb.width()) _pixel = client.width() - _thumb.width() + 2;
    Copy(picture, _pixel - 2, 0, _thumb, 0, 0, _thumb.width(), client.height());
    Copy(*dc.surface, dc.x, dc.y, picture, 0, 0, client.width(), client.height());
}

}  // namespace skindra
