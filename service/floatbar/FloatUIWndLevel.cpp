// The microphone level bar as the toolbar draws it (the numbers are the
// LevelBar's).
#include "service/floatbar/FloatUIWnd.h"

void FloatUIWnd::ReadLevel() {
    if (!_level.Read()) return;
    // The ten steps start again from the new reading.
    killTimer(kLevelAnimationTimer);
    setTimer(kLevelAnimationTimer, 10);
}

void FloatUIWnd::AnimateLevel() {
    const std::optional<int> shown = _level.Animate();
    if (!shown) return;
    Control* bar = C("processbottom");
    if (*shown != 0) {
        bar->setVisible(true);
        bar->setFixedWidth(*shown);
        bar->setBkImage(_metrics.volumeImage);
    } else {
        bar->setFixedWidth(0);
        bar->setBkImage("");
    }
}

void FloatUIWnd::ClearLevelBar() {
    C("processbottom")->setFixedWidth(0);
    C("processbottom")->setBkImage("");
}

void FloatUIWnd::ShowLevelBarImage() { C("processbottom")->setBkImage(_metrics.volumeImage); }
