/*
 * Runs a modal prompt preset with a caption and a name. Only OnOK replaces the name with the
 * field's text, so after a cancel GetName still answers the preset and callers must check the
 * result.
 */
#include "DlgNewName.h"

#include "PageHelpers.h"

DlgNewName::DlgNewName(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterReplyDialogTemplates();
}

INT_PTR DlgNewName::AskName(const CStr& caption, const CStr& defaultName)
{
    m_Caption = caption;
    m_Name = defaultName;
    return DoModal();
}

void DlgNewName::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_NEW_NAME, m_NameEdit);
}

BOOL DlgNewName::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_NameEdit.SetWindowText(m_Name.c_str());
    SetWindowText(m_Caption.c_str());
    return TRUE;
}

void DlgNewName::OnOK()
{
    m_Name = GetWindowTextCStr(&m_NameEdit);
    EndDialog(IDOK);
}
