// The combo box: its list, its edit field, and what the user does to them.
#include "Window.h"

#include "mfc/Controls.h"

#include <algorithm>

using namespace mfc::detail;
using mfc::ComboState;

namespace mfc {
namespace detail {

namespace {

// The low two bits hold the combo type as a number, and CBS_DROPDOWNLIST (3) contains the bits of
// both other types, so it has to be compared after masking and not tested as a flag.
bool HasEditField(HWND hwnd) { return (hwnd->style & 3) != CBS_DROPDOWNLIST; }

// Copies the selected item into the edit state and selects all of it, so that typing replaces it.
// A curSel of -1 gives empty text; any other value must be a valid index. Only the display is told
// here; notifying the parent is left to the caller.
void ShowItemText(HWND hwnd)
{
    ComboState* c = StateOf<ComboState>(hwnd);
    c->edit.text = c->curSel >= 0 ? c->items[c->curSel].text : std::string();
    c->edit.selStart = 0;
    c->edit.selEnd = static_cast<int>(c->edit.text.size());
    Changed(hwnd, Change::kListSelection);
    Changed(hwnd, Change::kText);
}

}  // namespace

// The user's way to select, as opposed to SetCurSel: it also sends CBN_SELCHANGE. The notification
// goes last, so the parent's handler reads the new selection and text, and the state is not
// touched after the handler has run.
bool ComboUserPick(HWND hwnd, int index)
{
    ComboState* c = StateOf<ComboState>(hwnd);
    if (index < 0 || index >= static_cast<int>(c->items.size()))
        return false;
    c->curSel = index;
    ShowItemText(hwnd);
    NotifyCommand(hwnd, CBN_SELCHANGE);
    return true;
}

void ComboUserEdited(HWND hwnd)
{
    // Typing leaves the list without a selection.
    ComboState* c = StateOf<ComboState>(hwnd);
    // The display hears of a selection change only if there was one to drop. The typed text is not
    // matched against the items, so curSel stays -1 even when it equals one of them.
    if (c->curSel != -1)
    {
        c->curSel = -1;
        Changed(hwnd, Change::kListSelection);
    }
    Changed(hwnd, Change::kText);
    NotifyCommand(hwnd, CBN_EDITUPDATE);
    NotifyCommand(hwnd, CBN_EDITCHANGE);
}

LRESULT ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ComboState* c = StateOf<ComboState>(hwnd);
    switch (message)
    {
    case WM_SETTEXT:
        StoreText(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
        return TRUE;
    case WM_CLEAR:
        // Removes just the selected part of the edit field. A drop-down list has no field to edit
        // and ignores the message, and no edit notification is sent from here.
        if (HasEditField(hwnd) && ReplaceSelection(c->edit, ""))
            Changed(hwnd, Change::kText);
        return 0;
    case WM_KEYDOWN:
        // A true answer means the key is not to be acted on, so it is dropped before the list or
        // the text can change.
        if (NoteWidgetKey())
            return 0;
        if (wParam == VK_UP || wParam == VK_DOWN)
        {
            int n = static_cast<int>(c->items.size());
            // Without a selection either arrow goes to item 0. Otherwise it moves by one, and the
            // range test below stops it at the ends: with 3 items and curSel 2, down gives 3, so
            // nothing is picked and nothing is sent.
            int next = c->curSel < 0 ? 0 : c->curSel + (wParam == VK_UP ? -1 : 1);
            if (n > 0 && next >= 0 && next < n && next != c->curSel)
                ComboUserPick(hwnd, next);
            return 0;
        }
        if (HasEditField(hwnd) && EditKey(c->edit, static_cast<UINT>(wParam), false))
            ComboUserEdited(hwnd);
        return 0;
    case WM_CHAR:
    {
        if (NoteWidgetKey())
            return 0;
        unsigned char ch = static_cast<unsigned char>(wParam);
        // Control characters other than backspace are dropped. The cast to unsigned char above
        // keeps letters from 0x80 up from looking like negative, and so control, values.
        if (!HasEditField(hwnd) || (ch < 0x20 && ch != '\b'))
            return 0;
        bool changed;
        if (ch == '\b')
        {
            EditState& e = c->edit;
            // Backspace without a selection first selects the byte before the caret, then deletes
            // as for a selection: "abc" with the caret at 2 selects 1 to 2 and becomes "ac". At
            // position 0 there is nothing to select.
            if (e.selStart == e.selEnd && e.selStart > 0)
                --e.selStart;
            changed = ReplaceSelection(e, "");
        }
        else
            changed = ReplaceSelection(c->edit, std::string(1, static_cast<char>(ch)));
        if (changed)
            ComboUserEdited(hwnd);
        return 0;
    }
    case WM_KEYUP:
        // Called for its effect alone; a key release does nothing here whatever the answer.
        NoteWidgetKey();
        return 0;
    case WM_SETFOCUS:
        NotifyCommand(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        NotifyCommand(hwnd, CBN_KILLFOCUS);
        return 0;
    default:
        return GenericProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace detail
}  // namespace mfc

// A negative index makes InsertString append.
int CComboBox::AddString(LPCTSTR text) { return InsertString(-1, text); }

int CComboBox::InsertString(int index, LPCTSTR text)
{
    if (!CheckClass(mfc::WindowClass::kComboBox, "CComboBox::InsertString"))
        return CB_ERR;
    ComboState* c = StateOf<ComboState>(m_hWnd);
    int n = static_cast<int>(c->items.size());
    // An index equal to the count is valid and appends; only larger ones fail.
    if (index > n)
        return CB_ERR;
    if (index < 0)
        index = n;
    c->items.insert(c->items.begin() + index, mfc::ComboItem{text ? text : "", 0});
    // Keeps the same item selected when the new one lands at or before it: with curSel 2, an
    // insert at 1 makes it 3. An empty selection (-1) is below every index and stays.
    if (c->curSel >= index)
        ++c->curSel;
    Changed(m_hWnd, mfc::Change::kListItems);
    return index;
}

int CComboBox::DeleteString(UINT index)
{
    if (!CheckClass(mfc::WindowClass::kComboBox, "CComboBox::DeleteString"))
        return CB_ERR;
    ComboState* c = StateOf<ComboState>(m_hWnd);
    // An index too large for int turns negative and fails the range test below.
    int i = static_cast<int>(index);
    if (i < 0 || i >= static_cast<int>(c->items.size()))
        return CB_ERR;
    c->items.erase(c->items.begin() + i);
    // Deleting the selected item leaves no selection, but the edit text stays. Deleting an earlier
    // one moves the selection down with its item: curSel 3 becomes 2 when item 1 goes.
    if (c->curSel == i)
        c->curSel = -1;
    else if (c->curSel > i)
        --c->curSel;
    Changed(m_hWnd, mfc::Change::kListItems);
    return static_cast<int>(c->items.size());
}

void CComboBox::ResetContent()
{
    if (!CheckClass(mfc::WindowClass::kComboBox, "CComboBox::ResetContent"))
        return;
    ComboState* c = StateOf<ComboState>(m_hWnd);
    c->items.clear();
    c->curSel = -1;
    // The edit text and its selection go along with the items, hence the second change report.
    c->edit = mfc::EditState();
    Changed(m_hWnd, mfc::Change::kListItems);
    Changed(m_hWnd, mfc::Change::kText);
}

int CComboBox::GetCount() const
{
    if (!CheckClass(mfc::WindowClass::kComboBox, "CComboBox::GetCount"))
        return CB_ERR;
    return static_cast<int>(StateOf<ComboState>(m_hWnd)->items.size());
}

int CComboBox::GetCurSel() const
{
    if (!CheckClass(mfc::WindowClass::kComboBox, "CComboBox::GetCurSel"))
        return CB_ERR;
    return StateOf<ComboState>(m_hWnd)->curSel;
}

int CComboBox::SetCurSel(int index)
{
    if (!CheckClass(mfc::WindowClass::kComboBox, "CComboBox::SetCurSel"))
        return CB_ERR;
    ComboState* c = StateOf<ComboState>(m_hWnd);
    // -1 is allowed and clears both selection and text; anything below it fails.
    if (index >= static_cast<int>(c->items.size()) || index < -1)
        return CB_ERR;
    c->curSel = index;
    // Sends no CBN_SELCHANGE, so a handler of that message may call SetCurSel without calling
    // itself again.
    ShowItemText(m_hWnd);
    // Clearing answers CB_ERR although it was carried out, so that result alone does not mean
    // failure.
    return index < 0 ? CB_ERR : index;
}

int CComboBox::GetLBText(int index, CString& text) const
{
    // Emptied before the checks, so the caller finds no old text after a failure.
    text.Empty();
    if (!CheckClass(mfc::WindowClass::kComboBox, "CComboBox::GetLBText"))
        return CB_ERR;
    ComboState* c = StateOf<ComboState>(m_hWnd);
    if (index < 0 || index >= static_cast<int>(c->items.size()))
        return CB_ERR;
    text = CString(c->items[index].text);
    return text.GetLength();
}

int CComboBox::GetLBTextLen(int index) const
{
    CString text;
    return GetLBText(index, text);
}

DWORD_PTR CComboBox::GetItemData(int index) const
{
    if (!CheckClass(mfc::WindowClass::kComboBox, "CComboBox::GetItemData"))
        return static_cast<DWORD_PTR>(CB_ERR);
    ComboState* c = StateOf<ComboState>(m_hWnd);
    if (index < 0 || index >= static_cast<int>(c->items.size()))
        return static_cast<DWORD_PTR>(CB_ERR);
    return c->items[index].data;
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    if (!CheckClass(mfc::WindowClass::kComboBox, "CComboBox::SetItemData"))
        return CB_ERR;
    ComboState* c = StateOf<ComboState>(m_hWnd);
    if (index < 0 || index >= static_cast<int>(c->items.size()))
        return CB_ERR;
    c->items[index].data = data;
    return 0;
}

int CComboBox::FindStringExact(int start, LPCTSTR text) const
{
    if (!CheckClass(mfc::WindowClass::kComboBox, "CComboBox::FindStringExact") || !text)
        return CB_ERR;
    ComboState* c = StateOf<ComboState>(m_hWnd);
    int n = static_cast<int>(c->items.size());
    if (n == 0)
        return CB_ERR;
    // The search begins after start and wraps round, testing start itself last: with 3 items and
    // start 1 the order is 2, 0, 1. A start outside the list, such as -1, begins at item 0.
    int from = start < 0 || start >= n ? 0 : start + 1;
    for (int k = 0; k < n; ++k)
    {
        int i = (from + k) % n;
        if (mfc::detail::SameTextNoCase(c->items[i].text, text))
            return i;
    }
    return CB_ERR;
}

void CComboBox::Clear()
{
    // Sent as a message and not done here, so it passes through the window's own message handling.
    if (CheckClass(mfc::WindowClass::kComboBox, "CComboBox::Clear"))
        Send(m_hWnd, WM_CLEAR);
}

BOOL CComboBox::SetEditSel(int start, int end)
{
    if (!CheckClass(mfc::WindowClass::kComboBox, "CComboBox::SetEditSel"))
        return FALSE;
    mfc::EditState& e = StateOf<ComboState>(m_hWnd)->edit;
    int n = static_cast<int>(e.text.size());
    // A negative start puts the caret at the end with nothing selected. Otherwise a negative end
    // means the end of the text, and a reversed pair is swapped: in 5 bytes, (2, -1) selects 2 to
    // 5 and (9, 1) selects 1 to 5.
    if (start < 0)
        e.selStart = e.selEnd = n;
    else
    {
        e.selStart = std::min(start, n);
        e.selEnd = end < 0 ? n : std::min(end, n);
        if (e.selStart > e.selEnd)
            std::swap(e.selStart, e.selEnd);
    }
    Changed(m_hWnd, mfc::Change::kEditSelection);
    return TRUE;
}

DWORD CComboBox::GetEditSel() const
{
    if (!CheckClass(mfc::WindowClass::kComboBox, "CComboBox::GetEditSel"))
        return 0;
    const mfc::EditState& e = StateOf<ComboState>(m_hWnd)->edit;
    // The start is in the low word and the end in the high word, so each keeps only 16 bits.
    return static_cast<DWORD>(MAKELONG(e.selStart, e.selEnd));
}

void CComboBox::GetDroppedControlRect(LPRECT rect) const
{
    if (!rect || !CheckClass(mfc::WindowClass::kComboBox, "CComboBox::GetDroppedControlRect"))
        return;
    GetWindowRect(rect);
    // A simple combo shows its list all the time, so its window rectangle is already the answer.
    // For the others the height saved by InitControl counts, but never less than the window's own:
    // saved 100 and window 21 give 100.
    if ((m_hWnd->style & 3) != CBS_SIMPLE)
        rect->bottom = rect->top + std::max<int>(StateOf<ComboState>(m_hWnd)->droppedHeight, rect->bottom - rect->top);
}
