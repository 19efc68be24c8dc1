#pragma once

#include <filesystem>
#include <vector>

#include "recorder/IRecordMp4.h"

namespace record {

// The area the teacher picked for an area recording, in screen pixels and relative
// to the monitor that holds its top-left corner. All zero when nothing was picked.
struct PickedArea {
    scrivo::RecordRect screen{0, 0, 0, 0};
    scrivo::RecordRect local{0, 0, 0, 0};

    // Something was picked: the service gives up an area start otherwise.
    bool picked() const { return screen.right > screen.left && screen.bottom > screen.top; }
};

// Asks the teacher for an area (a modal picker on the calling thread).
class AreaPicker {
public:
    virtual ~AreaPicker() = default;
    virtual PickedArea pick() = 0;
};

// `screen` with its local form: relative to the first monitor that holds its top-left
// corner, or unchanged when no monitor does.
PickedArea LocateArea(const scrivo::RecordRect& screen, const std::vector<scrivo::RecordRect>& monitors);

// The area picker library Zonique (`InitCaptureDlg`), loaded at run time from the
// host's folder at the first pick. Without it nothing can be picked and every pick
// answers "none".
class ZoniquePicker : public AreaPicker {
public:
    explicit ZoniquePicker(const std::filesystem::path& file);
    ~ZoniquePicker() override;
    ZoniquePicker(const ZoniquePicker&) = delete;
    ZoniquePicker& operator=(const ZoniquePicker&) = delete;

    PickedArea pick() override;

private:
    using InitCaptureDlg = scrivo::RecordRect (*)();

    void load();

    const std::filesystem::path file_;
    bool loaded_ = false;
    void* handle_ = nullptr;
    InitCaptureDlg initCaptureDlg_ = nullptr;
};

}  // namespace record
