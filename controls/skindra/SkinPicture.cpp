#include "controls/skindra/SkinPicture.h"

#include "controls/skindra/Resources.h"

namespace skindra {
namespace {

// A failed step of a method: the record is filled where it failed.
struct StepFailed {};

}  // namespace

SkinPicture::SkinPicture(const wchar_t* className, Source source) : CErrorLog(className), _source(source) {}

void SkinPicture::PreSubclassWindow() { _cursor = Cursor::Hand; }

void SkinPicture::Init(unsigned normalId, unsigned hoverId, const std::string& tooltip) {
    _normalId = normalId;
    _hoverId = hoverId;
    _tooltip = tooltip;
    _hover = false;
}

void SkinPicture::ReInit(unsigned normalId, unsigned hoverId, const std::string& tooltip) {
    _normalId = normalId;
    _hoverId = hoverId;
    AdjustPosition();
    Invalidate();
    _tooltip = tooltip;
}

int SkinPicture::SetBitmap(unsigned normalId, unsigned hoverId) {
    _normalId = normalId;
    _hoverId = hoverId;
    AdjustPosition();
    Invalidate();
    return 1;
}

int SkinPicture::SetButtonCursor(std::optional<Cursor> cursor) {
    _cursor = cursor.value_or(Cursor::Hand);
    return cursor ? 1 : 0;
}

void SkinPicture::ChangeBack() {
    m_backChanged = true;
    Invalidate();
}

bool SkinPicture::OnSetCursor() {
    if (!_cursor) return false;
    if (ControlHost* h = host()) h->setCursor(*_cursor);
    return true;
}

void SkinPicture::setHover(bool hover) {
    _hover = hover;
    Invalidate();
}

bool SkinPicture::LoadHeld(unsigned id, _EXCEPTION_INFO& info) {
    Bitmap loaded = LoadBitmapResource(id);
    if (loaded.empty()) {
        info.message = L"LoadBitmap加载位图失败!";
        info.line = _source.loadLine;
        info.lastError = 2;  // the file was not found
        return false;
    }
    m_memBitmap = std::make_unique<Bitmap>(std::move(loaded));
    _loadedId = id;
    return true;
}

void SkinPicture::Paint(const DrawContext& dc) { DrawItem(dc, isPressed()); }

void SkinPicture::DrawItem(const DrawContext& dc, bool selected) {
    _EXCEPTION_INFO info;
    try {
        const Rect client = GetClientRect();
        if (m_backChanged) {
            m_backChanged = false;
            ReleaseGDIHandle(&m_backBitmap);
            m_backBitmap = GetDCBackBitmap(dc, client.width(), client.height());
        }
        if (m_backBitmap) {
            Copy(*dc.surface, dc.x, dc.y, *m_backBitmap, 0, 0, client.width(), client.height());
        }
        const unsigned id = (!_hover || selected) ? _normalId : _hoverId;
        if (id != _loadedId || !m_memBitmap) {
            m_memBitmap.reset();
            _loadedId = 0;
            if (!LoadHeld(id, info)) throw StepFailed{};
        }
        if (m_memBitmap->empty()) {
            info.message = L"GetObject获取位图尺寸失败！";
            info.line = _source.sizeLine;
            throw StepFailed{};
        }
        if (dc.surface != nullptr) {
            CopyTransparent(*dc.surface, dc.x, dc.y, *m_memBitmap, RGB(0, 0, 0));
        }
    } catch (const StepFailed&) {
        info.function = L"DrawItem";
        info.setFile(_source.name);
        WriteErrorLog(&info, nullptr);
    }
}

void SkinPicture::AdjustPosition() {
    _EXCEPTION_INFO info;
    try {
        if (!m_memBitmap) {
            Bitmap loaded = LoadBitmapResource(_normalId);
            if (loaded.empty()) throw std::wstring(L"加载位图失败！");
            m_memBitmap = std::make_unique<Bitmap>(std::move(loaded));
            _loadedId = _normalId;
        }
        if (m_memBitmap->empty()) throw std::wstring(L"获取位图尺寸失败！");
        if (GetParent() == nullptr) throw std::wstring(L"获取父窗口指针失败！");
        const Rect r = windowRect();
        MoveWindow({r.left, r.top, r.left + m_memBitmap->width(), r.top + m_memBitmap->height()});
    } catch (const std::wstring& message) {
        info.function = L"AdjustPosition";
        info.message = message;
        info.line = _source.fitLine;
        info.setFile(_source.name);
        info.lastError = 2;
        WriteErrorLog(&info, nullptr);
    }
}

CSkinButton::CSkinButton() : SkinPicture(L"CSkinButton", {"SkinButton", 88, 97, 220}) {}

void CSkinButton::OnMouseMove(int, int) { TrackMouseEvent(); }

void CSkinButton::OnMouseHover() { setHover(true); }

void CSkinButton::OnMouseLeave() { setHover(false); }

CStaticPic::CStaticPic() : SkinPicture(L"CStaticPic", {"StaticPic", 91, 100, 223}) {}

}  // namespace skindra
