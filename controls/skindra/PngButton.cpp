#include "controls/skindra/PngButton.h"

#include "controls/skindra/Resources.h"
#include "controls/skindra/TextPainter.h"

namespace skindra {

void CPngButton::Premultiply(Bitmap& image) {
    if (!image.hasAlpha()) return;
    for (Pixel& p : image.pixels()) {
        const Pixel a = p >> 24;
        Pixel out = a << 24;
        for (int shift = 0; shift < 24; shift += 8) out |= (((p >> shift) & 0xFF) * a / 255) << shift;
        p = out;
    }
}

bool CPngButton::LoadImage(Bitmap& image, unsigned id) {
    Bitmap loaded = LoadPngResource(id);
    if (loaded.empty()) return false;
    image = std::move(loaded);
    Premultiply(image);
    return true;
}

bool CPngButton::LoadImage(Bitmap& image, const std::filesystem::path& file) {
    image = Bitmap::load(file);
    if (image.empty()) return false;
    Premultiply(image);
    return true;
}

template <class Source>
void CPngButton::SetTwoImages(const Source& normal, const Source& disabled) {
    _imagesShown = true;
    LoadImage(_images[0], disabled);
    const bool loaded = LoadImage(_images[1], normal);
    _fourState = false;
    if (loaded) SizeToContent();
}

template <class Source>
void CPngButton::SetFourImages(const Source (&sources)[4]) {
    _imagesShown = true;
    for (int i = 0; i < 4; ++i) {
        _images[i] = {};
        LoadImage(_images[i], sources[i]);
    }
    _fourState = true;
    SizeToContent();
}

void CPngButton::SetImagePng(unsigned normal, unsigned disabled) { SetTwoImages(normal, disabled); }

void CPngButton::SetImagePng(const std::filesystem::path& normal, const std::filesystem::path& disabled) {
    SetTwoImages(normal, disabled);
}

void CPngButton::SetImagePng(unsigned normal, unsigned hover, unsigned pressed, unsigned disabled) {
    const unsigned ids[4] = {disabled, normal, hover, pressed};
    SetFourImages(ids);
}

void CPngButton::SetImagePng(const std::filesystem::path& normal, const std::filesystem::path& hover,
                             const std::filesystem::path& pressed, const std::filesystem::path& disabled) {
    const std::filesystem::path files[4] = {disabled, normal, hover, pressed};
    SetFourImages(files);
}

void CPngButton::SizeToContent() {
    if (!_images[1].empty()) SetSize(_images[1].width(), _images[1].height());
}

void CPngButton::SetSize(int cx, int cy) {
    const Rect r = windowRect();
    MoveWindow({r.left, r.top, r.left + cx, r.top + cy}, false);
}

int CPngButton::SetTransparentColor(COLORREF colour, unsigned hoverAlpha, unsigned pressAlpha) {
    _washColour = colour;
    if (hoverAlpha < 255 && pressAlpha < 255) {
        _hoverAlpha = static_cast<int>(hoverAlpha);
        _pressAlpha = static_cast<int>(pressAlpha);
        _washEnabled = true;
        return 1;
    }
    _washEnabled = false;
    return 0;
}

int CPngButton::SetShowState(int wash, int caption, int images) {
    int result = 1;
    if (wash != 0) {
        result = _washColour != 0 ? 1 : 0;
        if (result) _washEnabled = true;
    } else {
        _washEnabled = false;
    }
    _captionShown = caption != 0;
    if (!_images[0].empty()) _imagesShown = images != 0;
    return result;
}

int CPngButton::SetTitle(const std::string& title) {
    SetWindowText(title);
    _captionShown = true;
    return 1;
}

void CPngButton::SaveBG() {
    _backgroundPending = true;
    Invalidate();
}

void CPngButton::OnMouseMove(int x, int y) {
    // A press that began elsewhere does not light the button.
    if (isPressed() && !_hover) return;
    const bool over = GetClientRect().contains(x, y);
    if (over && !_hover) {
        _hover = true;
        Invalidate();
        TrackMouseEvent();
    } else if (!over && _hover) {
        _hover = false;
        Invalidate();
    }
}

void CPngButton::OnMouseLeave() { CancelHover(); }

void CPngButton::CancelHover() {
    if (!_hover) return;
    _hover = false;
    Invalidate();
}

void CPngButton::Paint(const DrawContext& dc) {
    if (dc.surface == nullptr) return;
    const Rect client = GetClientRect();
    if (_backgroundPending) {
        // The parent's pixels behind the button, as they are at this first draw.
        _background = std::make_unique<Bitmap>(client.width(), client.height());
        Copy(*_background, 0, 0, *dc.surface, dc.x, dc.y, client.width(), client.height());
        _backgroundPending = false;
    }
    Bitmap picture(client.width(), client.height());
    if (_background) Copy(picture, 0, 0, *_background, 0, 0, client.width(), client.height());
    const bool pressed = isPressed();
    if (IsWindowEnabled()) {
        if (_fourState) {
            const int index = (!_hover && !_continueShow) ? 1 : (!pressed && !_continueShow) ? 2 : 3;
            DrawPremultiplied(picture, 0, 0, _images[index]);
        } else {
            if ((_washEnabled && _hover) || _continueShow) {
                const Bitmap wash(client.width(), client.height(), ToPixel(_washColour));
                BlendConstant(picture, 0, 0, wash, (pressed || _continueShow) ? _pressAlpha : _hoverAlpha);
            }
            if (_imagesShown) DrawPremultiplied(picture, 0, 0, _images[1]);
        }
    } else {
        DrawPremultiplied(picture, 0, 0, _images[0].empty() ? _images[1] : _images[0]);
    }
    if (_captionShown) {
        DrawCentredText(picture, {0, -1, client.width(), client.height()}, GetWindowText(), {12, false, false},
                        _textColour);
    }
    Copy(*dc.surface, dc.x, dc.y, picture, 0, 0, client.width(), client.height());
}

}  // namespace skindra
