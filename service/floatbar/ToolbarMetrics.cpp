#include "service/floatbar/ToolbarMetrics.h"

#include <algorithm>
#include <iterator>

#include "platform/ui/SkinFiles.h"

int ToolbarMetrics::StepOfDpi(int dpi) {
    if (dpi <= 96) return 1;
    if (dpi <= 192) return 2;
    return 3;
}

ToolbarMetrics ToolbarMetrics::ForStep(int step) {
    ToolbarMetrics m;
    if (step != 2 && step != 3) {
        return m;
    }
    m.step = step;
    for (int* size : {&m.ballWidth, &m.ballHeight, &m.idleRelate, &m.idleBk, &m.idleBase, &m.recordRelateNoCaption,
                      &m.recordRelateCaption, &m.recordBk, &m.recordFullNoCaption, &m.recordFullCaption,
                      &m.recordOpenNoCaption, &m.recordOpenCaption, &m.zwfHeight, &m.animationStep, &m.levelMax}) {
        *size *= step;
    }
    m.levelScale = step;
    const std::string suffix = platform::ui::SkinFiles::imageSuffix(platform::ui::SkinFiles::scaleStepSuffix(step));
    const std::string corner = std::to_string(step);
    m.volumeImage =
        "file='S20\\volume" + suffix + ".png' corner='" + corner + "," + corner + "," + corner + "," + corner + "'";
    m.besideToolbar = true;
    m.sourceDx = step == 2 ? -92 : -138;
    m.sourceDy = step == 2 ? 256 : 376;
    for (std::string* name :
         {&m.captionsOn, &m.captionsOff, &m.areaOn, &m.areaOff, &m.cameraOn, &m.cameraOff, &m.mixedSound}) {
        *name += suffix;
    }
    m.microphoneOnly = "S20/mixaudio_mic" + suffix;
    m.systemSoundOnly = "S20/mixaudio_render" + suffix;
    m.ballLoggedOut = "file='S20\\logo_bk" + suffix + ".png'";
    m.ballLoggedIn = "file='S20\\login" + suffix + ".png'";
    m.ballPaused = "file='S20\\record_pause" + suffix + ".png'";
    return m;
}

ToolbarMetrics ToolbarMetrics::For150Percent() {
    ToolbarMetrics m;
    m.ballWidth = 80;
    m.ballHeight = 90;
    m.idleBase = 474;
    // The idle panel's collapsed heights that a state change sets; the
    // animation itself ends its fold at base - 2 - ball width = 392.
    m.idleRelate = 384;
    m.idleBk = 80;
    m.recordRelateNoCaption = 200;
    m.recordRelateCaption = 264;
    m.recordBk = 80;
    m.recordFullNoCaption = 280;
    m.recordFullCaption = 344;
    m.recordOpenNoCaption = 282;
    m.recordOpenCaption = 346;
    m.zwfHeight = 88;
    m.levelScale = 1.6;
    m.levelMax = 64;
    m.besideToolbar = true;
    m.sourceDx = -70;
    m.sourceDy = 208;
    const std::string suffix = platform::ui::SkinFiles::imageSuffix("@15X");
    for (std::string* name : {&m.captionsOn, &m.captionsOff, &m.areaOn, &m.areaOff, &m.cameraOn, &m.cameraOff,
                              &m.mixedSound, &m.systemSoundOnly}) {
        *name += suffix;
    }
    m.microphoneOnly = "S20/mixaudio_mic";
    m.ballLoggedOut = "file='S20\\logo_bk" + suffix + ".png'";
    m.ballLoggedIn = "file='S20\\login" + suffix + ".png'";
    m.ballPaused = "file='S20\\record_pause" + suffix + ".png'";
    const int menuHeights[] = {588, 780, 1040, 1300, 1560};
    std::copy(std::begin(menuHeights), std::end(menuHeights), std::begin(m.menuHeights));
    return m;
}
