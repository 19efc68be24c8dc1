#pragma once

#include <string>

// The sizes and image names of a floating toolbar. FloatUIWnd multiplies
// its base sizes by its scale step (1, 2 or 3 by the start-up DPI); the
// 150 % toolbar has a set of its own with step 1 (80 x 90 ball, the panel
// heights derived from its idle base of 474). Heights are those of the
// layout's "processrelate" (the empty part above the panel) and
// "processbk" (the panel).
struct ToolbarMetrics {
    int step = 1;
    int ballWidth = 50;
    int ballHeight = 60;

    // Idle panel (ball state 1): the heights a state change sets, the base
    // the animation derives its heights from, and the opened window.
    int idleRelate = 248;
    int idleBk = 50;
    int idleBase = 300;
    // Recording panel (ball states 2 and 3), without and with the caption
    // buttons: collapsed heights, the sum the animation keeps, the opened
    // window.
    int recordRelateNoCaption = 128;
    int recordRelateCaption = 168;
    int recordBk = 50;
    int recordFullNoCaption = 178;
    int recordFullCaption = 218;
    int recordOpenNoCaption = 180;
    int recordOpenCaption = 220;
    // The spacer over the ball while recording.
    int zwfHeight = 57;
    // Pixels the panel moves per animation tick.
    int animationStep = 8;

    // Level bar: width = trunc(level × 20 × levelScale × 2 / 100), plus 20
    // when not 0, at most levelMax.
    double levelScale = 1;
    int levelMax = 40;
    std::string volumeImage = "file='S20\\volume.png' corner='1,1,1,1'";

    // Where the audio-source window opens, from the toolbar's top-left
    // corner; at the screen's origin when not `besideToolbar`.
    bool besideToolbar = false;
    int sourceDx = 0;
    int sourceDy = 0;

    // Button image base names (normal image base + ".png", hot and pushed
    // base + "_h.png").
    std::string captionsOn = "S20/zm";
    std::string captionsOff = "S20/zm_shutdown";
    std::string areaOn = "S20/area";
    std::string areaOff = "S20/area_shutdown";
    std::string cameraOn = "S20/camel";
    std::string cameraOff = "S20/camel_shutdown";
    std::string mixedSound = "S20/mixaudio";
    std::string microphoneOnly = "S20/mixaudio_shutdown";
    std::string systemSoundOnly = "S20/mixaudio_render";
    // The ball's background images: logged out, logged in or recording,
    // paused.
    std::string ballLoggedOut = "file='S20\\logo_bk.png'";
    std::string ballLoggedIn = "file='S20\\login.png'";
    std::string ballPaused = "file='S20\\record_pause.png'";

    // The height the context menu is assumed to take when the ball is not
    // logged out, by the DPI bands up to 96, 97-144, 145-192, 193-240 and above.
    int menuHeights[5] = {520, 780, 1140, 1440, 1700};

    // FloatUIWnd's set for a scale step (1, 2 or 3).
    static ToolbarMetrics ForStep(int step);
    // The 150 % toolbar's set: an 80 x 90 ball and the "@15x" images.
    static ToolbarMetrics For150Percent();
    // The scale step of a DPI: up to 96 gives 1, up to 192 gives 2, above 3.
    static int StepOfDpi(int dpi);
};
