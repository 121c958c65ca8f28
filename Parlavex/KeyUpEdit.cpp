/*
 * The pointer set by Attach decides where text goes: SetText and OnKeyUp write to the field only
 * while it is set, and the base class handles a key before the text is read.
 */
#include "KeyUpEdit.h"

#include "NotifyingEdit.h"

void CKeyUpEdit::Attach(CNotifyingEdit* source)
{
    m_source = source;
    if (source)
    {
        EnableWindow(TRUE);
        CString text;
        source->GetWindowText(text);
        SetWindowText(text);
    }
    else
    {
        EnableWindow(FALSE);
        SetWindowText("");
    }
}

void CKeyUpEdit::SetText(const char* text)
{
    SetWindowText(text);
    if (m_source)
        m_source->SetWindowText(text);
}

void CKeyUpEdit::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    CRichEditCtrl::OnKeyUp(key, repeat, flags);
    if (m_source)
    {
        CString text;
        GetWindowText(text);
        m_source->SetWindowText(text);
    }
}
