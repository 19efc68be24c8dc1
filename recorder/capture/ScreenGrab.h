#pragma once

#include "common/screen/IScreenCaptor.h"
#include "common/screen/X11Connection.h"
#include "recorder/capture/Geometry.h"

// The shared X11 screen grab under the recorder's own names.
namespace scrivo {

using lumo::screen::createScreenCaptor;
using lumo::screen::GrabbedImage;
using lumo::screen::IScreenCaptor;
using lumo::screen::X11Connection;

}  // namespace scrivo
