#include "service/floatbar/ToolbarMetrics.h"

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
