// Device contexts: what a window paints itself is recorded on it.
#include "Window.h"

#include "mfc/Dc.h"

#include <unordered_set>

namespace {

std::unordered_set<CDC*>& LiveContexts()
{
    // A local static exists from the first call, so a CDC may be made even during static
    // initialisation.
    static std::unordered_set<CDC*> live;
    return live;
}

}  // namespace

namespace mfc {

const std::vector<PaintOp>& GetPaintRecord(HWND hwnd)
{
    static const std::vector<PaintOp> none;
    // The reference is to the window's own record and must not be kept beyond the window's life.
    return detail::IsLive(hwnd) ? hwnd->paintRecord : none;
}

}  // namespace mfc

// The handle is the object's own address; the set tells whether it is still valid.
CDC::CDC(HWND window) : m_window(window), m_hdc(reinterpret_cast<HDC>(this)) { LiveContexts().insert(this); }

CDC::~CDC() { LiveContexts().erase(this); }

CDC* CDC::FromHandle(HDC hdc)
{
    CDC* dc = reinterpret_cast<CDC*>(hdc);
    // Looks up the address without reading through it, so a stale handle does no harm here.
    return LiveContexts().count(dc) ? dc : nullptr;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    if (!icon || !mfc::detail::IsLive(m_window))
        return FALSE;
    m_window->paintRecord.push_back({mfc::PaintOp::kDrawIcon, x, y, icon});
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* window) : CDC(window ? window->m_hWnd : nullptr)
{
    // Each paint starts afresh, so the record holds the latest one only.
    if (mfc::detail::IsLive(m_window))
        m_window->paintRecord.clear();
}

CPaintDC::~CPaintDC()
{
    // Reported at the end, when the record is complete.
    if (mfc::detail::IsLive(m_window))
        mfc::detail::Changed(m_window, mfc::Change::kRepaint);
}
