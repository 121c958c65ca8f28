// Edit and rich edit controls: text, selection, editing keys and their
// notifications.
#include "Window.h"

#include "mfc/Controls.h"

#include <algorithm>
#include <cctype>

using namespace mfc::detail;

namespace mfc {
namespace detail {

namespace {

// Keeps the text, selection and limits of edit and rich edit controls in an EditState and reports
// changes to it. EditProc sends typed characters to TypeChar and editing keys to EditKey, and both
// make their text changes through ReplaceSelection, as do WM_CLEAR and the ReplaceSel members. Its
// result says whether the text really changed; if so, EditUserEdited records the change and then
// notifies. Selections are byte offsets with an exclusive end, and a line break takes two bytes.
const int kDefaultLimit = 32767;

// Puts the selection back inside the text and in ascending order. With five characters, a
// selection of 8 to 3 becomes 3 to 5.
void Normalize(EditState& e)
{
    int n = static_cast<int>(e.text.size());
    e.selStart = std::clamp(e.selStart, 0, n);
    e.selEnd = std::clamp(e.selEnd, 0, n);
    if (e.selStart > e.selEnd)
        std::swap(e.selStart, e.selEnd);
}

bool IsMultiLine(HWND hwnd) { return (hwnd->style & ES_MULTILINE) != 0; }

// EN_UPDATE and EN_CHANGE after a change by typing or ReplaceSel.
void NotifyEdited(HWND hwnd)
{
    // A plain edit sends both notifications unconditionally, while a rich edit sends just those
    // its event mask asks for.
    EditState* e = StateOf<EditState>(hwnd);
    bool rich = hwnd->cls == WindowClass::kRichEdit;
    if (!rich || (e->eventMask & ENM_UPDATE))
        NotifyCommand(hwnd, EN_UPDATE);
    // The EN_UPDATE handler may destroy the window, so IsLive has to be tested before e is read
    // again.
    if (IsLive(hwnd) && (!rich || (e->eventMask & ENM_CHANGE)))
        NotifyCommand(hwnd, EN_CHANGE);
}

// A typed character; false when the control refuses it.
bool TypeChar(HWND hwnd, EditState& e, unsigned char c)
{
    if (hwnd->style & ES_READONLY)
        return false;
    std::string insert;
    if (c == '\r' || c == '\n')
    {
        if (!IsMultiLine(hwnd))
            return false;
        insert = "\r\n";
    }
    else if (c == '\b')
    {
        Normalize(e);
        if (e.selStart == e.selEnd)
        {
            if (e.selStart == 0)
                return false;
            // With no selection, backspace selects what precedes the caret and deletes that. A CR
            // LF pair goes as one unit: in "ab\r\n" with the caret at 4, the start moves to 2 and
            // both bytes are removed.
            int back = e.selStart >= 2 && e.text.compare(e.selStart - 2, 2, "\r\n") == 0 ? 2 : 1;
            e.selStart -= back;
        }
        return ReplaceSelection(e, "");
    }
    else if (c < 0x20)
        return false;
    else
    {
        // This filter and the case conversion below apply to typed characters; text from
        // ReplaceSel or WM_SETTEXT does not pass through here.
        if ((hwnd->style & ES_NUMBER) && !isdigit(c))
            return false;
        if (hwnd->style & ES_UPPERCASE)
            c = static_cast<unsigned char>(toupper(c));
        else if (hwnd->style & ES_LOWERCASE)
            c = static_cast<unsigned char>(tolower(c));
        insert.assign(1, static_cast<char>(c));
    }
    Normalize(e);
    int limit = e.limit > 0 ? e.limit : kDefaultLimit;
    // Counts the length after the replacement, so typing over a selection works even at the limit:
    // 10 characters with 4 selected and 1 typed give 7. A line break adds 2.
    int after = static_cast<int>(e.text.size()) - (e.selEnd - e.selStart) + static_cast<int>(insert.size());
    if (after > limit)
    {
        NotifyCommand(hwnd, EN_MAXTEXT);
        return false;
    }
    return ReplaceSelection(e, insert);
}

}  // namespace

// The result tells whether the text differs, not whether a replacement took place. Replacing "a"
// with "a" returns false, yet the caret still moves behind the inserted text.
bool ReplaceSelection(EditState& e, const std::string& with)
{
    Normalize(e);
    std::string before = e.text;
    e.text.replace(e.selStart, e.selEnd - e.selStart, with);
    e.selStart = e.selEnd = e.selStart + static_cast<int>(with.size());
    return e.text != before;
}

// Returns true only when the text changed. Caret movement returns false, so the caller has to
// report the selection itself.
bool EditKey(EditState& e, UINT key, bool multiLine)
{
    Normalize(e);
    int n = static_cast<int>(e.text.size());
    switch (key)
    {
    case VK_DELETE:
        if (e.selStart == e.selEnd)
        {
            if (e.selEnd >= n)
                return false;
            // In a multi-line edit, Delete at the start of a CR LF pair removes both bytes, so no
            // half of a line break is left behind.
            bool crlf = multiLine && e.text.compare(e.selEnd, 2, "\r\n") == 0;
            e.selEnd += crlf ? 2 : 1;
        }
        return ReplaceSelection(e, "");
    case VK_LEFT:
        // A selection collapses to its start without a further step: 2 to 5 becomes 2. A bare
        // caret at 2 moves to 1, and one at 0 stays. VK_RIGHT mirrors this at the other end.
        e.selStart = e.selEnd = std::max(0, e.selStart == e.selEnd ? e.selStart - 1 : e.selStart);
        return false;
    case VK_RIGHT:
        e.selStart = e.selEnd = std::min(n, e.selStart == e.selEnd ? e.selEnd + 1 : e.selEnd);
        return false;
    case VK_HOME:
        e.selStart = e.selEnd = 0;
        return false;
    case VK_END:
        e.selStart = e.selEnd = n;
        return false;
    default:
        return false;
    }
}

// The notifications come last because their handlers may destroy the window.
void EditUserEdited(HWND hwnd)
{
    Changed(hwnd, Change::kText);
    NotifyEdited(hwnd);
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    EditState* e = StateOf<EditState>(hwnd);
    switch (message)
    {
    case WM_SETTEXT:
    {
        // A null pointer sets an empty text.
        StoreText(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
        // A multi-line edit does not report text set by the program; a rich
        // edit reports it when its event mask asks for it.
        if (hwnd->cls == WindowClass::kRichEdit || !IsMultiLine(hwnd))
            NotifyEdited(hwnd);
        return TRUE;
    }
    case WM_CLEAR:
        // Read-only is enforced here and in the key handling, not in ReplaceSelection, so the
        // program can still change the text through ReplaceSel.
        if (!(hwnd->style & ES_READONLY) && ReplaceSelection(*e, ""))
            EditUserEdited(hwnd);
        return 0;
    case WM_KEYDOWN:
        // Up and Down step an attached spin control that has UDS_ARROWKEYS, and then never reach
        // the edit's own key handling.
        if (wParam == VK_UP || wParam == VK_DOWN)
            if (HWND spin = SpinOfBuddy(hwnd); spin && (spin->style & UDS_ARROWKEYS))
            {
                UserStepSpin(spin, wParam == VK_UP ? 1 : -1);
                return 0;
            }
        if (NoteWidgetKey())
            return 0;
        // EditKey does not see the window style, so Delete on a read-only control has to be
        // stopped before it. Backspace arrives as WM_CHAR and is refused in TypeChar.
        if (wParam == VK_DELETE && (hwnd->style & ES_READONLY))
            return 0;
        // A false result covers caret moves as well as keys that do nothing, and both are reported
        // as a selection change.
        if (EditKey(*e, static_cast<UINT>(wParam), IsMultiLine(hwnd)))
            EditUserEdited(hwnd);
        else
            Changed(hwnd, Change::kEditSelection);
        return 0;
    case WM_CHAR:
        if (NoteWidgetKey())
            return 0;
        if (TypeChar(hwnd, *e, static_cast<unsigned char>(wParam)))
            EditUserEdited(hwnd);
        return 0;
    case WM_KEYUP:
        NoteWidgetKey();
        return 0;
    case WM_SETFOCUS:
        NotifyCommand(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        NotifyCommand(hwnd, EN_KILLFOCUS);
        return 0;
    default:
        return GenericProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace detail
}  // namespace mfc

namespace {

// A negative end means the end of the text, so 0 and -1 select everything. Positions past the end
// are cut back, and reversed ones are swapped: 7 and 3 in a ten-character text select 3 to 7.
void SetSelection(HWND hwnd, int start, int end)
{
    mfc::EditState* e = StateOf<mfc::EditState>(hwnd);
    int n = static_cast<int>(e->text.size());
    if (start < 0)
    {
        // No selection: the caret stays where the selection ended.
        e->selStart = e->selEnd = std::clamp(e->selEnd, 0, n);
    }
    else
    {
        e->selStart = std::min(start, n);
        e->selEnd = end < 0 ? n : std::min(end, n);
        if (e->selStart > e->selEnd)
            std::swap(e->selStart, e->selEnd);
    }
    Changed(hwnd, mfc::Change::kEditSelection);
}

// Checks neither the read-only style nor the limit, and null text deletes the selection. When the
// text comes out the same, the caret may still have moved, so that is reported instead.
void Replace(HWND hwnd, LPCTSTR text)
{
    if (ReplaceSelection(*StateOf<mfc::EditState>(hwnd), text ? text : ""))
        EditUserEdited(hwnd);
    else
        Changed(hwnd, mfc::Change::kEditSelection);
}

}  // namespace

using mfc::EditState;

void CEdit::SetSel(int start, int end, BOOL)
{
    if (CheckClass(mfc::WindowClass::kEdit, "CEdit::SetSel"))
        SetSelection(m_hWnd, start, end);
}

void CEdit::GetSel(int& start, int& end) const
{
    start = end = 0;
    if (!CheckClass(mfc::WindowClass::kEdit, "CEdit::GetSel"))
        return;
    start = StateOf<EditState>(m_hWnd)->selStart;
    end = StateOf<EditState>(m_hWnd)->selEnd;
}

// Packs the start into the low word and the end into the high word. Each keeps only 16 bits, so
// for longer texts use the overload with two references.
DWORD CEdit::GetSel() const
{
    int s = 0, e = 0;
    GetSel(s, e);
    return static_cast<DWORD>(MAKELONG(s, e));
}

void CEdit::ReplaceSel(LPCTSTR text, BOOL)
{
    if (CheckClass(mfc::WindowClass::kEdit, "CEdit::ReplaceSel"))
        Replace(m_hWnd, text);
}

void CEdit::Clear()
{
    if (CheckClass(mfc::WindowClass::kEdit, "CEdit::Clear"))
        Send(m_hWnd, WM_CLEAR);
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
    if (!CheckClass(mfc::WindowClass::kEdit, "CEdit::SetReadOnly"))
        return FALSE;
    // ModifyStyle takes the bits to remove first and those to add second.
    ModifyStyle(readOnly ? 0 : ES_READONLY, readOnly ? ES_READONLY : 0);
    return TRUE;
}

void CEdit::LimitText(int maxChars)
{
    // Zero stands for the default limit. Text already in the control is not shortened; TypeChar
    // applies the limit to later typing.
    if (CheckClass(mfc::WindowClass::kEdit, "CEdit::LimitText"))
        StateOf<EditState>(m_hWnd)->limit = maxChars > 0 ? maxChars : 0;
}

UINT CEdit::GetLimitText() const
{
    if (!CheckClass(mfc::WindowClass::kEdit, "CEdit::GetLimitText"))
        return 0;
    int limit = StateOf<EditState>(m_hWnd)->limit;
    // Has to match kDefaultLimit, which TypeChar uses when the stored limit is zero.
    return static_cast<UINT>(limit > 0 ? limit : 32767);
}

int CEdit::GetLineCount() const
{
    if (!CheckClass(mfc::WindowClass::kEdit, "CEdit::GetLineCount"))
        return 0;
    if (!(m_hWnd->style & ES_MULTILINE))
        return 1;
    // Counts CR LF pairs plus one, so an empty text has one line and "a\r\nb\r\n" has three. A
    // lone line feed is not counted.
    const std::string& t = StateOf<EditState>(m_hWnd)->text;
    int lines = 1;
    for (size_t at = t.find("\r\n"); at != std::string::npos; at = t.find("\r\n", at + 2))
        ++lines;
    return lines;
}

// Returns the previous mask so that a caller can restore it; NotifyEdited reads the new one at the
// next change.
DWORD CRichEditCtrl::SetEventMask(DWORD mask)
{
    if (!CheckClass(mfc::WindowClass::kRichEdit, "CRichEditCtrl::SetEventMask"))
        return 0;
    DWORD old = StateOf<EditState>(m_hWnd)->eventMask;
    StateOf<EditState>(m_hWnd)->eventMask = mask;
    return old;
}

DWORD CRichEditCtrl::GetEventMask() const
{
    if (!CheckClass(mfc::WindowClass::kRichEdit, "CRichEditCtrl::GetEventMask"))
        return 0;
    return StateOf<EditState>(m_hWnd)->eventMask;
}

void CRichEditCtrl::SetSel(long start, long end)
{
    if (CheckClass(mfc::WindowClass::kRichEdit, "CRichEditCtrl::SetSel"))
        SetSelection(m_hWnd, static_cast<int>(start), static_cast<int>(end));
}

void CRichEditCtrl::GetSel(long& start, long& end) const
{
    start = end = 0;
    if (!CheckClass(mfc::WindowClass::kRichEdit, "CRichEditCtrl::GetSel"))
        return;
    start = StateOf<EditState>(m_hWnd)->selStart;
    end = StateOf<EditState>(m_hWnd)->selEnd;
}

void CRichEditCtrl::ReplaceSel(LPCTSTR text, BOOL)
{
    if (CheckClass(mfc::WindowClass::kRichEdit, "CRichEditCtrl::ReplaceSel"))
        Replace(m_hWnd, text);
}

BOOL CRichEditCtrl::SetReadOnly(BOOL readOnly)
{
    if (!CheckClass(mfc::WindowClass::kRichEdit, "CRichEditCtrl::SetReadOnly"))
        return FALSE;
    ModifyStyle(readOnly ? 0 : ES_READONLY, readOnly ? ES_READONLY : 0);
    return TRUE;
}

void CRichEditCtrl::LimitText(long maxChars)
{
    if (CheckClass(mfc::WindowClass::kRichEdit, "CRichEditCtrl::LimitText"))
        StateOf<EditState>(m_hWnd)->limit = maxChars > 0 ? static_cast<int>(maxChars) : 0;
}

// Counts bytes, with two for each CR LF pair.
long CRichEditCtrl::GetTextLength() const
{
    if (!CheckClass(mfc::WindowClass::kRichEdit, "CRichEditCtrl::GetTextLength"))
        return 0;
    return static_cast<long>(StateOf<EditState>(m_hWnd)->text.size());
}
