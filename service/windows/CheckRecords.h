#pragma once

#include <array>
#include <string>

// The state of a row of the environment check, as the row messages carry it.
enum CheckItemState { kCheckWaiting = 0, kCheckChecking = 1, kCheckPassed = 2, kCheckWarning = 3, kCheckFailed = 4 };

// Text and help link of each row of the check, by the row's current
// position. The check's thread writes a record, then sends the message that
// shows it; the window reads the record while it handles that message.
struct CheckRecord {
    std::string link;  // a help address; empty for none
    std::string text;
};

class CheckRecords {
public:
    // A run never has more rows.
    static constexpr int kCount = 18;
    static constexpr int kCheckCount = 5;
    // The texts of the five waiting rows.
    static const char* const kWaitingTexts[kCheckCount];

    CheckRecord& operator[](int index) { return _records[static_cast<std::size_t>(index)]; }
    const CheckRecord& operator[](int index) const { return _records[static_cast<std::size_t>(index)]; }

    // No links, and the waiting texts in the first five records.
    void Reset();

private:
    std::array<CheckRecord, kCount> _records;
};
