/*
 * Focus drives the link between a field and its shared editor: gaining it attaches the field, and
 * losing it to a window other than the editor detaches it.
 */
#include "NotifyingEdit.h"

#include "KeyUpEdit.h"

namespace {

// Compares handles, not pointers, since the framework can hand out a different CWnd object for the
// same window.
bool SameWindow(const CWnd* a, const CWnd* b)
{
    return a && b && a->GetSafeHwnd() == b->GetSafeHwnd();
}

void CopyText(const CWnd& from, CWnd& to)
{
    CString text;
    from.GetWindowText(text);
    to.SetWindowText(text);
}

}  // namespace

void CNotifyingEdit::SetText(const char* text)
{
    SetWindowText(text);
    if (m_partner && SameWindow(GetFocus(), this))
        m_partner->SetWindowText(text);
}

void CNotifyingEdit::EnableWithPartner(bool enable)
{
    // Several fields can share the partner, so disabling one must not lock the editor while it
    // shows another's text.
    if (m_partner && m_partner->GetSource() == this)
        m_partner->EnableWindow(enable);
    EnableWindow(enable);
}

void CNotifyingEdit::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    CEdit::OnKeyUp(key, repeat, flags);
    if (m_partner)
        CopyText(*this, *m_partner);
}

void CNotifyingEdit::OnSetFocus(CWnd* oldWnd)
{
    CEdit::OnSetFocus(oldWnd);
    if (m_partner)
        m_partner->Attach(this);
}

void CNotifyingEdit::OnKillFocus(CWnd* newWnd)
{
    CEdit::OnKillFocus(newWnd);
    // Moving into the shared editor keeps the link, so the text can be
    // edited there.
    if (m_partner && !SameWindow(newWnd, m_partner))
        m_partner->Attach(nullptr);
}
