#pragma once
// Device contexts, as far as the dialogs paint themselves: a dialog draws its
// icon while it is minimised. The display paints the controls; what a CDC
// draws is recorded on its window (mfc::GetPaintRecord) for the display and
// for tests.
#include "mfc/WinDef.h"

#include <vector>

class CWnd;

namespace mfc {
struct PaintOp
{
    enum Kind
    {
        kEraseIconBackground,
        kDrawIcon,
    };
    Kind kind;
    int x = 0;
    int y = 0;
    HICON icon = nullptr;
};
// The operations of the last paint of a window.
const std::vector<PaintOp>& GetPaintRecord(HWND hwnd);
}  // namespace mfc

class CDC
{
public:
    explicit CDC(HWND window);
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();
    HDC GetSafeHdc() const { return m_hdc; }
    BOOL DrawIcon(int x, int y, HICON icon);
    // The device context behind a handle given to WM_ICONERASEBKGND.
    static CDC* FromHandle(HDC hdc);

protected:
    HWND m_window;
    HDC m_hdc;
};

// Begins a paint of the window (its record starts empty) and ends it.
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
};
