#pragma once

// The presentation application's registration, which the slide-show
// control needs to drive it as the teacher: the application id's "RunAs"
// value and the class's "AppID" value, in the 32-bit and 64-bit views of
// the classes root.
//
// The checks answer 1 the value is as required, 2 the key is missing, 3 the
// value is missing, 4 the value differs; the setters 1 written, 2 the
// parent key ("AppID" or "CLSID") is missing, 4 writing failed.
class PptRegEdit {
public:
    static constexpr const char* kAppId = "{048EB43E-2059-422F-95E0-557DA96038AF}";
    static constexpr const char* kClsid = "{91493441-5A91-11CF-8700-00AA0060263B}";
    static constexpr const char* kRunAs = "Interactive User";

    static int IsInteractiveUser();
    static int IsRegClsid32();
    static int IsRegClsid64();
    static int SetInteractiveUser();
    static int SetRegClsid32();
    static int SetRegClsid64();

    // Each check in the order RunAs, 32-bit class, 64-bit class, and the
    // setter of each that does not answer 1.
    static void Repair();
};
