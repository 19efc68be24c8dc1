#pragma once

#include <functional>

#include "controls/skindra/Control.h"
#include "controls/skindra/SkinPicture.h"
#include "controls/skindra/TextPainter.h"

namespace zonique {

using skindra::Rect;

// A small layered dialog of the picker, drawn over the overlay's picture: its own
// picture (fill, then its controls) laid on the overlay at a constant alpha or with
// white as the see-through colour.
class CompanionDialog : public skindra::Control, public skindra::CMemBase {
public:
    enum class Layering { Alpha150, WhiteKey };

    CompanionDialog(Layering layering, skindra::COLORREF fill) : _layering(layering), _fill(fill) {}

    void paintTree(const skindra::DrawContext& dc) override;

protected:
    // The dialog's text, over its fill and under its controls.
    virtual void DrawText(skindra::Bitmap& picture) { (void)picture; }
    // "W×H" centred in the text rectangle (0, 0, 140, 30), 28 pixels high.
    static void DrawSize(skindra::Bitmap& picture, int width, int height, skindra::COLORREF colour);

private:
    const Layering _layering;
    const skindra::COLORREF _fill;
};

// The confirmation bar: "开始录制" (command 1000 to the overlay) and "取消" (1001).
class CConfirmDlg : public CompanionDialog {
public:
    explicit CConfirmDlg(std::function<void(int)> command);
    void Create(skindra::ControlHost* host);
    void OnCommand(int id) override;

private:
    std::function<void(int)> _command;
    skindra::CSkinButton _start;
    skindra::CSkinButton _cancel;
};

// The size label that follows the selection: "W×H".
class CToolDlg : public CompanionDialog {
public:
    CToolDlg();
    void Create(skindra::ControlHost* host);
    // Takes the size to show; repaints its text only when it changed.
    void SetSize(int width, int height);
    int shownWidth() const { return _width; }
    int shownHeight() const { return _height; }

protected:
    void DrawText(skindra::Bitmap& picture) override {
        DrawSize(picture, _width, _height, skindra::RGB(255, 255, 255));
    }

private:
    int _width = 0;
    int _height = 0;
};

// The hint in the middle of the primary display when picking starts.
class CAreaDlg : public CompanionDialog {
public:
    CAreaDlg();
    void Create(skindra::ControlHost* host);

protected:
    // Never set, and hidden under the picture.
    void DrawText(skindra::Bitmap& picture) override { DrawSize(picture, 0, 0, skindra::RGB(50, 215, 255)); }

private:
    skindra::CStaticPic _picture;
};

}  // namespace zonique
