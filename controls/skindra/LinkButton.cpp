#include "controls/skindra/LinkButton.h"

namespace skindra {

CLinkButton::CLinkButton() : CErrorLog(L"CLinkButton") {}

void CLinkButton::PreSubclassWindow() {
    _font = {_fontHeight, true, false};
    _normal = RGB(0, 155, 0);
    _hover = RGB(0, 0, 155);
    _background = RGB(255, 255, 255);
    _current = RGB(0, 200, 0);
}

void CLinkButton::Init(const std::string& text, const std::string& tooltip) {
    _text = text;
    _tooltip = tooltip;
    ChangeBack();
}

void CLinkButton::SetTextColor(COLORREF& normal, COLORREF& hover) {
    _normal = normal;
    _hover = hover;
    Invalidate();
}

int CLinkButton::EnableWindow(int enable) {
    // The colour of the next leave; the current one stays until then.
    _normal = enable != 0 ? RGB(0, 155, 0) : RGB(186, 148, 128);
    return Control::EnableWindow(enable);
}

void CLinkButton::ChangeBack() {
    m_backChanged = true;
    Invalidate();
}

void CLinkButton::OnMouseMove(int, int) { TrackMouseEvent(); }

void CLinkButton::OnMouseHover() {
    _font = {_fontHeight + 2, true, true};
    _current = _hover;
    Invalidate();
}

void CLinkButton::OnMouseLeave() {
    _font = {_fontHeight, true, false};
    _current = _normal;
    Invalidate();
}

bool CLinkButton::OnSetCursor() {
    if (ControlHost* h = host()) h->setCursor(Cursor::Hand);
    return true;
}

void CLinkButton::Paint(const DrawContext& dc) {
    const Rect client = GetClientRect();
    if (dc.surface == nullptr || client.empty()) return;
    if (m_backChanged) {
        m_backChanged = false;
        ReleaseGDIHandle(&m_backBitmap);
        m_backBitmap = GetDCBackBitmap(dc, client.width(), client.height());
        if (!m_backBitmap) {
            _EXCEPTION_INFO info;
            info.function = L"OnPaint";
            info.message = L"获取背景位图句柄失败！";
            info.line = 110;
            info.setFile("LinkButton");
            WriteErrorLog(&info, nullptr);
            return;
        }
    }
    if (m_backBitmap) Copy(*dc.surface, dc.x, dc.y, *m_backBitmap, 0, 0, client.width(), client.height());
    if (!m_memBitmap || m_memBitmap->width() != client.width() || m_memBitmap->height() != client.height()) {
        m_memBitmap = std::make_unique<Bitmap>(client.width(), client.height());
    }
    // Text on white, then laid on the background with white left out.
    FillRect(*m_memBitmap, client, ToPixel(RGB(255, 255, 255)));
    DrawCentredText(*m_memBitmap, client, _text, _font, _current);
    CopyTransparent(*dc.surface, dc.x, dc.y, *m_memBitmap, RGB(255, 255, 255));
}

}  // namespace skindra
