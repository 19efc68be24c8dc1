#pragma once

#include <functional>
#include <string>

#include "tests/support/MediaProbe.h"

namespace scrivo::test {

// One decoded picture of a recording, with its time in the file.
struct ScannedPicture : lumo::test::RgbPicture {
    double seconds = 0;
};

// Decodes every picture of the file's video stream in order; `onPicture` returns
// false to stop early.
void scanPictures(const std::string& path, const std::function<bool(const ScannedPicture&)>& onPicture);

}  // namespace scrivo::test
