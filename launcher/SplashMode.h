#pragma once

#include <string>

// Which window the splash shows, from its first argument.
enum SplashMode {
    kTipStrip = 0,     // the tip strip at the top of the screen, frames "image\N.png"
    kPreload = 1,      // the centred preload window
    kTipStripAlt = 2,  // the tip strip with the frames "image\th_N.png"
};

// The argument read as a decimal integer the way the C library's atoi reads
// it: leading blanks, a sign, then digits up to the first other character;
// no digits give 0 (so a word shows the tip strip). A number out of the
// int range gives -1, which is no mode.
int ReadSplashMode(const std::string& argument);
