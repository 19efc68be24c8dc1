#pragma once

#include <functional>
#include <memory>
#include <string>

#include "recorder/capture/IPictureOverlay.h"

namespace scrivo {

class CvxText;

// The overlay text of the host (font file, text, place of its lower left corner,
// colour red, green, blue) drawn half opaque into every picture.
class OverlayText : public IPictureOverlay {
public:
    struct Text {
        std::string fontFile;
        std::string text;
        float x = 0, y = 0;
        uint8_t red = 0, green = 0, blue = 0;
        bool operator==(const Text&) const = default;
    };

    // `current` gives the text in force; an empty text draws nothing.
    explicit OverlayText(std::function<Text()> current);
    ~OverlayText() override;

    bool changed() override;
    void draw(GrabbedImage& image, int originX, int originY) override;

private:
    std::function<Text()> current_;
    Text drawn_;
    // The font stays open while its file stays the same.
    std::unique_ptr<CvxText> font_;
    std::string fontFile_;
    bool fontFailed_ = false;
};

}  // namespace scrivo
