#pragma once

#include <optional>
#include <string>

#include "controls/skindra/Brastel.h"
#include "controls/skindra/Control.h"
#include "controls/skindra/Export.h"

namespace skindra {

// What the skin button and the picture control share: a normal and a hover bitmap
// resource drawn over the background that lies behind the control, black pixels
// showing that background.
class SKINDRA_API SkinPicture : public Control, public CErrorLog, public CChangeBackBase, public CMemBase {
public:
    // Where the two classes report their failures: their source name and the lines
    // of the bitmap load, the size query and the fitting.
    struct Source {
        const char* name;
        int loadLine;
        int sizeLine;
        int fitLine;
    };

    SkinPicture(const wchar_t* className, Source source);

    void Init(unsigned normalId, unsigned hoverId, const std::string& tooltip);
    void ReInit(unsigned normalId, unsigned hoverId, const std::string& tooltip);
    int SetBitmap(unsigned normalId, unsigned hoverId);
    // A null cursor sets the hand cursor and answers 0.
    int SetButtonCursor(std::optional<Cursor> cursor);
    void SetToolTipText(const std::string& text) { _tooltip = text; }
    const std::string& toolTipText() const { return _tooltip; }
    void ChangeBack() override;

    bool OnSetCursor() override;
    unsigned loadedBitmapId() const { return _loadedId; }
    bool hovering() const { return _hover; }

protected:
    void PreSubclassWindow() override;
    void Paint(const DrawContext& dc) override;
    void DrawItem(const DrawContext& dc, bool selected);
    void setHover(bool hover);

private:
    void AdjustPosition();
    bool LoadHeld(unsigned id, _EXCEPTION_INFO& info);

    const Source _source;
    unsigned _hoverId = 0;
    unsigned _normalId = 0;
    unsigned _loadedId = 0;
    std::string _tooltip;
    std::optional<Cursor> _cursor;
    bool _hover = false;
};

// A push button with a normal and a hover bitmap.
class SKINDRA_API CSkinButton : public SkinPicture {
public:
    CSkinButton();

    void OnMouseMove(int x, int y) override;
    void OnMouseHover() override;
    void OnMouseLeave() override;
};

// A picture control with the same drawing; it gets no hover notices, so it always
// shows its normal bitmap. Its clicks still reach the parent.
class SKINDRA_API CStaticPic : public SkinPicture {
public:
    CStaticPic();

    // Stores the handle of a window; the control does not use it.
    void SetParent(Control* parent) { _storedParent = parent; }

private:
    Control* _storedParent = nullptr;
};

}  // namespace skindra
