#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "controls/skindra/Bitmap.h"
#include "controls/skindra/Control.h"
#include "controls/skindra/Export.h"

namespace skindra {

// A push button of PNG images with per-pixel alpha over a copy of its parent's pixels:
// up to four state images (disabled, normal, hover, pressed), a translucent colour
// wash for hover and press, and a caption.
class SKINDRA_API CPngButton : public Control {
public:
    CPngButton() = default;

    void SetImagePng(unsigned normal, unsigned disabled);
    void SetImagePng(const std::filesystem::path& normal, const std::filesystem::path& disabled);
    void SetImagePng(unsigned normal, unsigned hover, unsigned pressed, unsigned disabled);
    void SetImagePng(const std::filesystem::path& normal, const std::filesystem::path& hover,
                     const std::filesystem::path& pressed, const std::filesystem::path& disabled);
    void SizeToContent();
    void SetSize(int cx, int cy);
    int SetTransparentColor(COLORREF colour, unsigned hoverAlpha, unsigned pressAlpha);
    int SetShowState(int wash, int caption, int images);
    void SetFontColor(COLORREF colour) { _textColour = colour; }
    int SetTitle(const std::string& title);
    void SetContinueShow(int show) { _continueShow = show != 0; }
    // The parent's pixels behind the button are copied again at the next draw.
    void SaveBG();

    void OnMouseMove(int x, int y) override;
    void OnMouseLeave() override;
    // WM_KILLFOCUS.
    void OnKillFocus() { CancelHover(); }
    bool hovering() const { return _hover; }
    const Bitmap& image(int index) const { return _images[index]; }

protected:
    void PreSubclassWindow() override {}
    void Paint(const DrawContext& dc) override;

private:
    // Loads a state image; false (the image unchanged) when there is none. 32-bit
    // images are premultiplied.
    static bool LoadImage(Bitmap& image, unsigned id);
    static bool LoadImage(Bitmap& image, const std::filesystem::path& file);
    static void Premultiply(Bitmap& image);
    template <class Source>
    void SetTwoImages(const Source& normal, const Source& disabled);
    // In the order disabled, normal, hover, pressed.
    template <class Source>
    void SetFourImages(const Source (&sources)[4]);
    void CancelHover();

    Bitmap _images[4];  // disabled, normal, hover, pressed
    std::unique_ptr<Bitmap> _background;
    COLORREF _washColour = 0;
    COLORREF _textColour = 0;
    bool _backgroundPending = true;
    bool _washEnabled = false;
    int _hoverAlpha = 0;
    int _pressAlpha = 0;
    bool _captionShown = false;
    bool _imagesShown = false;
    bool _fourState = false;
    bool _hover = false;
    bool _continueShow = false;
};

}  // namespace skindra
