// Data exchange between dialog controls and member values.
#include "Window.h"

#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "mfc/WinApp.h"

#include <algorithm>
#include <cctype>
#include <climits>

using namespace mfc::detail;

// Moves values between a dialog's controls and its members, in the direction m_bSaveAndValidate
// gives: true reads the controls, false fills them. Each DDX function does nothing once the
// exchange has failed, and otherwise finds its control through PrepareCtrl, which also remembers
// it. An integer that does not parse calls Fail, which returns the user to that remembered
// control. Members exchanged before the failure keep their new values, while later ones stay as
// they were.
CDataExchange::CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg)
{
}

// A missing control yields null without setting m_failed, and m_lastControl keeps its earlier
// value.
HWND CDataExchange::PrepareCtrl(int id)
{
    HWND control = m_pDlgWnd ? FindChild(m_pDlgWnd->m_hWnd, id) : nullptr;
    if (!control)
    {
        Misuse("the dialog has no control with this id", "DDX");
        return nullptr;
    }
    m_lastControl = control;
    return control;
}

void CDataExchange::Fail()
{
    m_failed = true;
    // The flag is set first, so the exchange counts as failed even if the control no longer exists
    // to take the focus.
    if (!IsLive(m_lastControl))
        return;
    SetFocusTo(m_lastControl);
    // Selecting the whole text lets the next typed character replace the rejected entry.
    if (m_lastControl->cls == mfc::WindowClass::kEdit)
        static_cast<CEdit*>(m_lastControl->target)->SetSel(0, -1);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // A member that already has a window stays bound, so running the exchange again is harmless
    // here.
    if (dx->Failed() || control.m_hWnd)
        return;
    HWND hwnd = dx->PrepareCtrl(id);
    if (!hwnd)
        return;
    // BindsTo giving kNone means the member accepts a control of whatever class.
    if (control.BindsTo() != mfc::WindowClass::kNone && control.BindsTo() != hwnd->cls)
    {
        Misuse("the member's class does not match the control's window class", "DDX_Control");
        return;
    }
    // A control whose target is still its own wrapper is free; a different target means that a
    // member has taken it.
    if (hwnd->target != hwnd->ownWrapper.get())
    {
        Misuse("the control is bound to another member already", "DDX_Control");
        return;
    }
    Attach(&control, hwnd, true);
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    if (dx->Failed())
        return;
    HWND hwnd = dx->PrepareCtrl(id);
    if (!hwnd)
        return;
    if (dx->m_bSaveAndValidate)
        value = CString(TextOf(hwnd));
    else
        Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.GetString()));
}

namespace {

// A decimal integer with optional blanks around it and an optional sign.
bool ParseInt(const std::string& text, int& out)
{
    const char* p = text.c_str();
    while (isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!isdigit(static_cast<unsigned char>(*p)))
        return false;
    long long v = 0;
    for (; isdigit(static_cast<unsigned char>(*p)); ++p)
    {
        v = v * 10 + (*p - '0');
        // One past INT_MAX is let through because the sign is not applied yet: 2147483648 is valid
        // after a minus and is rejected below without one. Stopping here also keeps v from
        // overflowing on long input.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    while (isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p)
        return false;
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    if (dx->Failed())
        return;
    HWND hwnd = dx->PrepareCtrl(id);
    if (!hwnd)
        return;
    if (!dx->m_bSaveAndValidate)
    {
        CString text;
        text.Format("%d", value);
        Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.GetString()));
        return;
    }
    int parsed = 0;
    if (!ParseInt(TextOf(hwnd), parsed))
    {
        AfxMessageBox("Введите целое число.", MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
        return;
    }
    // Written only after a successful parse, so bad input leaves the member unchanged.
    value = parsed;
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    if (dx->Failed())
        return;
    HWND hwnd = dx->PrepareCtrl(id);
    if (!hwnd || hwnd->cls != mfc::WindowClass::kButton)
        return;
    auto* button = static_cast<CButton*>(hwnd->target);
    if (dx->m_bSaveAndValidate)
        value = button->GetCheck();
    else
        button->SetCheck(value);
}

// The value is the zero-based position of the checked button in its group, counted from the
// control with this id. If the third button is checked, saving gives 2; if none is, it gives -1.
// Loading -1 clears the whole group.
void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    if (dx->Failed())
        return;
    HWND first = dx->PrepareCtrl(id);
    if (!first || !first->parent)
        return;
    const auto& siblings = first->parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), first);
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (; it != siblings.end(); ++it, ++index)
    {
        HWND b = *it;
        // The first button may carry WS_GROUP itself, so only a later one with that style marks
        // the start of the next group.
        if (b != first && (b->style & WS_GROUP))
            break;
        if (b->cls != mfc::WindowClass::kButton)
            break;
        auto* button = static_cast<CButton*>(b->target);
        if (dx->m_bSaveAndValidate)
        {
            if (button->GetCheck() == BST_CHECKED)
                value = index;
        }
        else
            button->SetCheck(index == value ? BST_CHECKED : BST_UNCHECKED);
    }
}
