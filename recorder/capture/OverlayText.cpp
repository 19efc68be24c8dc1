#include "recorder/capture/OverlayText.h"

#include <stdexcept>

#include "recorder/base/RecorderLog.h"
#include "recorder/capture/CvxText.h"

namespace scrivo {
namespace {

constexpr float kOpacity = 0.5f;

}  // namespace

OverlayText::OverlayText(std::function<Text()> current) : current_(std::move(current)) {}

OverlayText::~OverlayText() = default;

bool OverlayText::changed() { return !(current_() == drawn_); }

void OverlayText::draw(GrabbedImage& image, int, int) {
    drawn_ = current_();
    if (drawn_.text.empty()) {
        return;
    }
    if (!font_ || fontFile_ != drawn_.fontFile) {
        font_.reset();
        fontFile_ = drawn_.fontFile;
        try {
            font_ = std::make_unique<CvxText>(fontFile_.c_str());
            fontFailed_ = false;
        } catch (const std::exception& e) {
            // A missing font leaves the text out; the recording goes on.
            if (!fontFailed_) {
                SCRIVO_WARN("overlay text not drawn: " << e.what());
            }
            fontFailed_ = true;
            return;
        }
        float opacity = kOpacity;
        font_->setFont(nullptr, nullptr, nullptr, &opacity);
    }
    TextScalar color;
    color.val[0] = drawn_.blue;
    color.val[1] = drawn_.green;
    color.val[2] = drawn_.red;
    font_->putText(&image, drawn_.text.c_str(), {int(drawn_.x), int(drawn_.y)}, color);
}

}  // namespace scrivo
