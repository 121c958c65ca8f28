// The spin (up-down) control and the tab control.
#include "Window.h"

#include "mfc/Controls.h"
#include "mfc/WinUser.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

using namespace mfc::detail;
using mfc::SpinState;
using mfc::TabState;

namespace mfc {
namespace detail {

namespace {

// Keeps the position of up-down controls and the items of tab controls in per-window state fetched
// with StateOf. User actions go through UserStepSpin and UserSelectTab, which ask the parent first
// and drop the action if it refuses. The CSpinButtonCtrl and CTabCtrl methods check the window
// class and then work on the state without sending those notifications. With UDS_SETBUDDYINT the
// buddy window's text mirrors the position: it is written after a step or SetPos, and parsed again
// when the position is needed, since the user may have typed there.
std::string Grouped(int value)
{
    // Widened before the sign is changed, because -INT_MIN does not fit in an int.
    std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i)
    {
        // A comma goes in wherever the digits still to come are a multiple of three. For 1234567
        // that is at i = 1 (six left) and i = 4 (three left), giving 1,234,567. The test i > 0
        // keeps 123 from becoming ,123.
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

// The buddy's text as a position: digits with optional sign and thousands
// separators; false for anything else.
bool ParseBuddy(const std::string& text, int& out)
{
    std::string digits;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    // Commas are skipped wherever they stand, so "1,2,3" reads as 123. Any other character ends
    // the number.
    for (; i < text.size(); ++i)
    {
        if (isdigit(static_cast<unsigned char>(text[i])))
            digits += text[i];
        else if (text[i] != ',')
            break;
    }
    while (i < text.size() && text[i] == ' ')
        ++i;
    // Text left over after the trailing spaces makes the whole input invalid. The limit of ten
    // digits, leading zeros included, keeps stoll from throwing on a number too long for it.
    if (digits.empty() || i != text.size() || digits.size() > 10)
        return false;
    long long v = std::stoll(digits);
    v = negative ? -v : v;
    // Ten digits can still exceed an int: 2147483648 is refused, while -2147483648 is accepted.
    if (v < INT_MIN || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

int Clamp(const SpinState& s, int pos)
{
    // The bounds may be stored in reverse, and std::clamp needs the smaller one first. With lower
    // 100 and upper 0, position 150 becomes 100.
    return std::clamp(pos, std::min(s.lower, s.upper), std::max(s.lower, s.upper));
}

}  // namespace

void SpinWriteBuddy(HWND spin)
{
    SpinState* s = StateOf<SpinState>(spin);
    // A buddy is optional and may have been destroyed since it was set.
    if (!IsLive(s->buddy))
        return;
    std::string text = (spin->style & UDS_NOTHOUSANDS) ? std::to_string(s->pos) : Grouped(s->pos);
    Send(s->buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Applies one step by the user; a positive delta heads for the upper bound. With lower 100 and
// upper 0, delta 1 at position 50 leads to 49. True means the step was carried out, even if the
// bound kept the position where it was.
bool UserStepSpin(HWND spin, int delta)
{
    if (!InputAllowed(spin) || delta == 0)
        return false;
    SpinState* s = StateOf<SpinState>(spin);
    int current = s->pos;
    // A number typed into the buddy takes precedence over the stored position: with 10 stored and
    // 42 typed, a step of 1 gives 43. Text that does not parse leaves the stored position as the
    // start.
    if ((spin->style & UDS_SETBUDDYINT) && IsLive(s->buddy))
    {
        int fromBuddy;
        if (ParseBuddy(TextOf(s->buddy), fromBuddy))
            current = Clamp(*s, fromBuddy);
    }
    // The up arrow goes towards the upper bound, which may be the smaller number.
    int step = s->upper >= s->lower ? delta : -delta;
    NMUPDOWN nm{};
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = current;
    nm.iDelta = step;
    // The parent refuses the step with a nonzero answer. Its handler may also destroy the control,
    // and then the state must not be touched any more.
    if (NotifyParent(spin, nm.hdr) != 0 || !IsLive(spin))
        return false;
    // The bounds are read after the notification, so a range changed by the handler already
    // applies to this step.
    int low = std::min(s->lower, s->upper), high = std::max(s->lower, s->upper);
    // The delta is taken from nm again because the parent may have altered it. The sum is made in
    // long long so that it cannot overflow near the ends of int.
    long long next = static_cast<long long>(current) + nm.iDelta;
    // Wrapping lands on the opposite bound and does not carry the excess over. In a range of 0 to
    // 100, a step of 5 from 99 gives 0 with UDS_WRAP and 100 without it.
    if (next < low || next > high)
        next = (spin->style & UDS_WRAP) ? (next < low ? high : low) : std::clamp<long long>(next, low, high);
    s->pos = static_cast<int>(next);
    Changed(spin, Change::kListSelection);
    if (spin->style & UDS_SETBUDDYINT)
        SpinWriteBuddy(spin);
    return true;
}

LRESULT SpinProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return GenericProc(hwnd, message, wParam, lParam);
}

bool UserSelectTab(HWND tab, int index)
{
    TabState* t = StateOf<TabState>(tab);
    // Choosing the tab that is already selected counts as no change, so the parent hears nothing.
    if (index < 0 || index >= static_cast<int>(t->items.size()) || index == t->curSel)
        return false;
    NMHDR changing{};
    changing.code = TCN_SELCHANGING;
    // The old tab is still selected while the parent decides, so its handler can query the page
    // being left. As with the spin, the handler may destroy the control.
    if (NotifyParent(tab, changing) != 0 || !IsLive(tab))
        return false;
    t->curSel = index;
    Changed(tab, Change::kListSelection);
    NMHDR changed{};
    changed.code = TCN_SELCHANGE;
    // Sent after curSel is updated, so the handler sees the new tab. The state is not used after
    // this call.
    NotifyParent(tab, changed);
    return true;
}

LRESULT TabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN && (wParam == VK_LEFT || wParam == VK_RIGHT))
    {
        TabState* t = StateOf<TabState>(hwnd);
        // Stepping past either end gives an index that UserSelectTab refuses, so the arrow keys do
        // not wrap around. With nothing selected (-1), the right arrow picks tab 0.
        UserSelectTab(hwnd, t->curSel + (wParam == VK_LEFT ? -1 : 1));
        return 0;
    }
    return GenericProc(hwnd, message, wParam, lParam);
}

}  // namespace detail
}  // namespace mfc

// ---- CSpinButtonCtrl ------------------------------------------------------

void CSpinButtonCtrl::SetRange(short lower, short upper) { SetRange32(lower, upper); }

void CSpinButtonCtrl::SetRange32(int lower, int upper)
{
    if (!CheckClass(mfc::WindowClass::kUpDown, "CSpinButtonCtrl::SetRange32"))
        return;
    SpinState* s = StateOf<SpinState>(m_hWnd);
    // The bounds are kept in the order given, because that order tells UserStepSpin which way is
    // up.
    s->lower = lower;
    s->upper = upper;
    s->pos = Clamp(*s, s->pos);
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const
{
    // Set first, so that the caller gets 0 and 0 when the class check fails.
    lower = upper = 0;
    if (!CheckClass(mfc::WindowClass::kUpDown, "CSpinButtonCtrl::GetRange32"))
        return;
    lower = StateOf<SpinState>(m_hWnd)->lower;
    upper = StateOf<SpinState>(m_hWnd)->upper;
}

int CSpinButtonCtrl::SetPos(int pos)
{
    if (!CheckClass(mfc::WindowClass::kUpDown, "CSpinButtonCtrl::SetPos"))
        return 0;
    SpinState* s = StateOf<SpinState>(m_hWnd);
    // This is the stored position; a number typed into the buddy since then is not read here.
    int old = s->pos;
    s->pos = Clamp(*s, pos);
    Changed(m_hWnd, mfc::Change::kListSelection);
    if (m_hWnd->style & UDS_SETBUDDYINT)
        SpinWriteBuddy(m_hWnd);
    return old;
}

int CSpinButtonCtrl::GetPos32(BOOL* error) const
{
    if (error)
        *error = FALSE;
    if (!CheckClass(mfc::WindowClass::kUpDown, "CSpinButtonCtrl::GetPos32"))
        return 0;
    SpinState* s = StateOf<SpinState>(m_hWnd);
    if ((m_hWnd->style & UDS_SETBUDDYINT) && IsLive(s->buddy))
    {
        int value;
        // Unlike a user step, a typed number outside the range is not clamped but reported. With
        // range 0 to 100, position 7 and the text "500", the result is 7 with error set to TRUE. A
        // valid number becomes the stored position.
        if (ParseBuddy(TextOf(s->buddy), value) && value == Clamp(*s, value))
            s->pos = value;
        else if (error)
            *error = TRUE;
    }
    return s->pos;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    if (!CheckClass(mfc::WindowClass::kUpDown, "CSpinButtonCtrl::SetBuddy"))
        return nullptr;
    SpinState* s = StateOf<SpinState>(m_hWnd);
    HWND old = s->buddy;
    // Only the window handle is kept, not the CWnd, and the code that uses the buddy's text tests
    // the handle with IsLive first. Null detaches the buddy.
    s->buddy = buddy ? buddy->m_hWnd : nullptr;
    SpinAlign(m_hWnd);
    return CWnd::FromHandle(old);
}

CWnd* CSpinButtonCtrl::GetBuddy() const
{
    if (!CheckClass(mfc::WindowClass::kUpDown, "CSpinButtonCtrl::GetBuddy"))
        return nullptr;
    return CWnd::FromHandle(StateOf<SpinState>(m_hWnd)->buddy);
}

// ---- CTabCtrl -------------------------------------------------------------

int CTabCtrl::InsertItem(int index, LPCTSTR text)
{
    TCITEM item{};
    item.mask = TCIF_TEXT;
    // TCITEM also serves for reading items, so its text pointer is not const. The overload called
    // here only reads from it.
    item.pszText = const_cast<LPSTR>(text ? text : "");
    return InsertItem(index, &item);
}

int CTabCtrl::InsertItem(int index, TCITEM* item)
{
    if (!CheckClass(mfc::WindowClass::kTabControl, "CTabCtrl::InsertItem") || !item || index < 0)
        return -1;
    TabState* t = StateOf<TabState>(m_hWnd);
    int n = static_cast<int>(t->items.size());
    // An index past the end appends: with 3 tabs, index 10 becomes 3. A negative one has been
    // refused above.
    index = std::min(index, n);
    mfc::TabItem tab;
    if ((item->mask & TCIF_TEXT) && item->pszText)
        tab.text = item->pszText;
    if (item->mask & TCIF_IMAGE)
        tab.image = item->iImage;
    if (item->mask & TCIF_PARAM)
        tab.param = item->lParam;
    // curSel is an index and has to follow its tab. With B selected in A, B, C, inserting at 1
    // moves B to 2 and curSel with it. If tabs exist but none is selected, none is selected
    // afterwards either.
    t->items.insert(t->items.begin() + index, tab);
    // The first tab becomes the selected one.
    if (t->curSel < 0 && n == 0)
        t->curSel = 0;
    else if (t->curSel >= index)
        ++t->curSel;
    Changed(m_hWnd, mfc::Change::kListItems);
    return index;
}

BOOL CTabCtrl::GetItem(int index, TCITEM* item) const
{
    if (!CheckClass(mfc::WindowClass::kTabControl, "CTabCtrl::GetItem") || !item)
        return FALSE;
    TabState* t = StateOf<TabState>(m_hWnd);
    if (index < 0 || index >= static_cast<int>(t->items.size()))
        return FALSE;
    const mfc::TabItem& tab = t->items[index];
    // The text goes into the caller's buffer, cut to leave room for the terminator: "Settings"
    // with cchTextMax 5 arrives as "Sett".
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
    {
        int n = std::min(static_cast<int>(tab.text.size()), item->cchTextMax - 1);
        memcpy(item->pszText, tab.text.data(), n);
        item->pszText[n] = '\0';
    }
    if (item->mask & TCIF_IMAGE)
        item->iImage = tab.image;
    if (item->mask & TCIF_PARAM)
        item->lParam = tab.param;
    return TRUE;
}

BOOL CTabCtrl::DeleteItem(int index)
{
    if (!CheckClass(mfc::WindowClass::kTabControl, "CTabCtrl::DeleteItem"))
        return FALSE;
    TabState* t = StateOf<TabState>(m_hWnd);
    if (index < 0 || index >= static_cast<int>(t->items.size()))
        return FALSE;
    t->items.erase(t->items.begin() + index);
    // Deleting the selected tab leaves none selected; no neighbour takes over. Deleting one before
    // it shifts the index, so with C selected in A, B, C, removing A takes curSel from 2 to 1.
    if (t->curSel == index)
        t->curSel = -1;
    else if (t->curSel > index)
        --t->curSel;
    Changed(m_hWnd, mfc::Change::kListItems);
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems()
{
    if (!CheckClass(mfc::WindowClass::kTabControl, "CTabCtrl::DeleteAllItems"))
        return FALSE;
    TabState* t = StateOf<TabState>(m_hWnd);
    t->items.clear();
    // With no tabs and no selection, the next InsertItem selects its tab again.
    t->curSel = -1;
    Changed(m_hWnd, mfc::Change::kListItems);
    return TRUE;
}

int CTabCtrl::GetItemCount() const
{
    if (!CheckClass(mfc::WindowClass::kTabControl, "CTabCtrl::GetItemCount"))
        return 0;
    return static_cast<int>(StateOf<TabState>(m_hWnd)->items.size());
}

int CTabCtrl::GetCurSel() const
{
    if (!CheckClass(mfc::WindowClass::kTabControl, "CTabCtrl::GetCurSel"))
        return -1;
    return StateOf<TabState>(m_hWnd)->curSel;
}

int CTabCtrl::SetCurSel(int index)
{
    if (!CheckClass(mfc::WindowClass::kTabControl, "CTabCtrl::SetCurSel"))
        return -1;
    TabState* t = StateOf<TabState>(m_hWnd);
    if (index < 0 || index >= static_cast<int>(t->items.size()))
        return -1;
    // The old index may itself be -1 when nothing was selected, the same value as for a failure.
    int old = t->curSel;
    t->curSel = index;
    Changed(m_hWnd, mfc::Change::kListSelection);
    return old;
}

void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) const
{
    if (!rect || !CheckClass(mfc::WindowClass::kTabControl, "CTabCtrl::AdjustRect"))
        return;
    mfc::Metrics m = mfc::CurrentMetrics();
    // The tab strip takes space at the top only. With a strip of 20 and a margin of 4, shrinking
    // (0, 0, 200, 100) gives (4, 24, 196, 96), and larger turns that back into the outer
    // rectangle.
    int top = m.tabStripHeight + m.tabMargin;
    CRect* r = static_cast<CRect*>(rect);
    if (larger)
        r->InflateRect(m.tabMargin, top, m.tabMargin, m.tabMargin);
    else
        r->DeflateRect(m.tabMargin, top, m.tabMargin, m.tabMargin);
}

BOOL CTabCtrl::GetItemRect(int index, LPRECT rect) const
{
    if (!rect || !CheckClass(mfc::WindowClass::kTabControl, "CTabCtrl::GetItemRect"))
        return FALSE;
    TabState* t = StateOf<TabState>(m_hWnd);
    if (index < 0 || index >= static_cast<int>(t->items.size()))
        return FALSE;
    mfc::Metrics m = mfc::CurrentMetrics();
    mfc::Display* display = mfc::GetDisplay();
    int x = 2;
    // The loop needs no end test because index was checked above and i reaches it before running
    // out of items.
    for (int i = 0;; ++i)
    {
        const std::string& text = t->items[i].text;
        // Without a display the width is estimated from the font's average. At 6 per character
        // "One" takes 18 + 12 = 30, so tab 0 spans 2 to 32 and tab 1 starts at 32.
        int w = (display ? display->GetTextWidth(m_hWnd, text.c_str())
                         : static_cast<int>(text.size()) * m_hWnd->font.averageWidth) +
                12;
        if (i == index)
        {
            *rect = CRect(x, 2, x + w, m.tabStripHeight);
            return TRUE;
        }
        x += w;
    }
}
