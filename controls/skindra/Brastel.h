#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/skindra/Bitmap.h"
#include "controls/skindra/Export.h"

namespace skindra {

// A device context: a drawing surface and where the window that paints lies on it.
// A control's paint context points at its window's composed picture, so that what
// lies behind the control can be read from it.
struct DrawContext {
    Bitmap* surface = nullptr;
    int x = 0;
    int y = 0;
};

// The error record the controls fill when a step of theirs fails.
struct SKINDRA_API _EXCEPTION_INFO {
    std::wstring function;
    std::wstring message;
    int line = 0;
    char file[260] = {};  // the source name followed by CR LF
    int lastError = 0;

    // Zero-fills the file name, then writes `source` and CR LF (cut to fit).
    void setFile(const char* source);
};

// The error log of one class, named after it.
class SKINDRA_API CErrorLog {
public:
    explicit CErrorLog(const wchar_t* className);
    virtual ~CErrorLog() = default;

    // Records one error in the library's log; true when it was written.
    bool WriteErrorLog(const _EXCEPTION_INFO* info, wchar_t* extra) const;
    const std::wstring& className() const { return _className; }

private:
    std::wstring _className;
};

// A memory drawing context and its bitmap; both empty until the first paint.
class SKINDRA_API CMemBase {
public:
    virtual ~CMemBase() = default;

protected:
    std::unique_ptr<Bitmap> m_memBitmap;
};

// The captured background of a control. The flag starts set: the first paint takes
// the background.
class SKINDRA_API CChangeBackBase {
public:
    virtual ~CChangeBackBase() = default;
    virtual void ChangeBack() = 0;

protected:
    std::unique_ptr<Bitmap> m_backBitmap;
    bool m_backChanged = true;
};

// Fills the rectangle (in the context's window) with the colour.
SKINDRA_API void FillDCRect(const DrawContext& dc, const Rect& rect, COLORREF colour);
// A new cx x cy bitmap of what lies behind the window that the context paints; null
// when the context has no surface.
SKINDRA_API std::unique_ptr<Bitmap> GetDCBackBitmap(const DrawContext& dc, int cx, int cy);
// A new bitmap of the same size and pixels; null for null.
SKINDRA_API std::unique_ptr<Bitmap> CopyBitmap(const Bitmap* bitmap);
// Frees the bitmap the variable holds; an empty variable is allowed.
SKINDRA_API void ReleaseGDIHandle(std::unique_ptr<Bitmap>* bitmap);

}  // namespace skindra
