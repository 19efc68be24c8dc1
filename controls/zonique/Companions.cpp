#include "controls/zonique/Companions.h"

#include <string>

namespace zonique {

void CompanionDialog::paintTree(const skindra::DrawContext& dc) {
    if (!IsWindowVisible() || dc.surface == nullptr) return;
    const Rect client = GetClientRect();
    if (!m_memBitmap || m_memBitmap->width() != client.width() || m_memBitmap->height() != client.height()) {
        m_memBitmap = std::make_unique<skindra::Bitmap>(client.width(), client.height());
    }
    skindra::FillRect(*m_memBitmap, client, skindra::ToPixel(_fill));
    DrawText(*m_memBitmap);
    for (Control* child : children()) {
        const Rect r = child->windowRect();
        child->paintTree({m_memBitmap.get(), r.left, r.top});
    }
    if (_layering == Layering::Alpha150) {
        skindra::BlendConstant(*dc.surface, dc.x, dc.y, *m_memBitmap, 150);
    } else {
        skindra::CopyTransparent(*dc.surface, dc.x, dc.y, *m_memBitmap, skindra::RGB(255, 255, 255));
    }
}

void CompanionDialog::DrawSize(skindra::Bitmap& picture, int width, int height, skindra::COLORREF colour) {
    skindra::DrawCentredText(picture, {0, 0, 140, 30}, std::to_string(width) + "×" + std::to_string(height),
                             {28, false, false}, colour);
}

CConfirmDlg::CConfirmDlg(std::function<void(int)> command)
    : CompanionDialog(Layering::WhiteKey, skindra::RGB(254, 254, 254)), _command(std::move(command)) {}

void CConfirmDlg::Create(skindra::ControlHost* host) {
    CreateTop(host, 1019, {0, 0, 334, 64});
    _start.Create(this, 1020, {176, 8, 176 + 144, 8 + 48}, "开始录制");
    _start.Init(1015, 1015, "");
    _cancel.Create(this, 1021, {16, 8, 16 + 144, 8 + 48}, "取消");
    _cancel.Init(1016, 1016, "");
}

void CConfirmDlg::OnCommand(int id) {
    if (id == 1020) _command(1000);
    if (id == 1021) _command(1001);
}

CToolDlg::CToolDlg() : CompanionDialog(Layering::Alpha150, skindra::RGB(0, 0, 0)) {}

void CToolDlg::Create(skindra::ControlHost* host) { CreateTop(host, 1009, {0, 0, 150, 30}); }

void CToolDlg::SetSize(int width, int height) {
    if (width == _width && height == _height) return;
    _width = width;
    _height = height;
    Invalidate();
}

CAreaDlg::CAreaDlg() : CompanionDialog(Layering::Alpha150, skindra::RGB(255, 255, 255)) {}

void CAreaDlg::Create(skindra::ControlHost* host) {
    CreateTop(host, 1024, {0, 0, 156, 48});
    _picture.Create(this, 1025, {0, 0, 156, 48}, "保存");
    _picture.Init(1026, 1026, "");
    _picture.SetButtonCursor(skindra::Cursor::Own);
}

}  // namespace zonique
