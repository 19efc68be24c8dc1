#include "service/mainframe/GuideTip.h"

#include "common/log/LogFront.h"
#include "platform/ui/LayoutBuilder.h"
#include "service/floatbar/CGuardTipWnd.h"
#include "service/mainframe/MainFrameHelpers.h"

GuideTip::GuideTip() = default;

GuideTip::~GuideTip() = default;

void GuideTip::Create(platform::WindowHandle owner) {
    try {
        _owned = std::make_unique<CGuardTipWnd>(owner);
        _owned->show(false);
        _tip = _owned.get();
    } catch (const platform::ui::LayoutError& e) {
        Log::Error("no guide tip: ", e.what());
    }
}

void GuideTip::Close() {
    if (CGuardTipWnd* tip = Live()) tip->close();
}

void GuideTip::Hide() {
    if (CGuardTipWnd* tip = Live()) tip->show(false);
}

CGuardTipWnd* GuideTip::Live() const {
    CGuardTipWnd* tip = _tip.load();
    return tip != nullptr && tip->exists() ? tip : nullptr;
}

// Topmost at the point, its size kept, the focus where it is.
void GuideTip::PlaceAt(CGuardTipWnd& tip, int x, int y) const {
    platform::Rect place = tip.rect();
    place.x = x;
    place.y = y;
    tip.setRect(place);
    tip.setTopmost(true);
}

void GuideTip::ShowGuide(int x, int y) {
    CGuardTipWnd* tip = Live();
    if (tip == nullptr) return;
    tip->show(true);
    tip->activate();
    tip->SetDefaultTip();
    PlaceAt(*tip, x + 10, y - 100);
}

bool GuideTip::OnGuidTip(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    std::string text;
    int x = 0;
    int y = 0;
    // The text is UTF-8, the windows' own encoding here.
    if (data.has("msg")) text = UrlDecode(data.getValue<std::string>("msg"));
    if (data.has("x") || data.has("y")) {
        x = data.get("x").convert<int>();
        y = data.get("y").convert<int>();
    }
    if (data.has("isExistNext")) (void)data.get("isExistNext").convert<int>();
    CGuardTipWnd* tip = Live();
    if (tip == nullptr) return true;
    tip->ShowTipText(text);
    PlaceAt(*tip, x, y);
    return true;
}
