/*
 * Asks whether to overwrite or to use a new name, starting with the new name. The radio handlers
 * keep m_Overwrite, the field and its label in step, and OnOK stores whatever the field then
 * holds. Overwriting therefore ends with an empty m_NewName.
 */
#include "DlgPaste.h"

#include "PageHelpers.h"

CDlgPaste::CDlgPaste(const CStr& presetName, CWnd* parent) : CDialog(IDD, parent), m_NewName(presetName)
{
    RegisterReplyDialogTemplates();
}

const mfc::MessageMap* CDlgPaste::GetMessageMap() const
{
    static const mfc::MessageMap map(CDialog::GetMessageMap(), {
        mfc::Clicked(IDC_OVERWRITE, &CDlgPaste::OnBnClickedOverwrite),
        mfc::Clicked(IDC_AS_NEW_NAME, &CDlgPaste::OnBnClickedNewName),
    });
    return &map;
}

void CDlgPaste::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_NEW_NAME, m_NameEdit);
    DDX_Control(dx, IDC_OVERWRITE, m_OverwriteRadio);
    DDX_Control(dx, IDC_AS_NEW_NAME, m_NewNameRadio);
}

BOOL CDlgPaste::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Checking the button from code sends no click, so the state that OnBnClickedNewName would set
    // is set by hand below.
    CheckRadioButton(IDC_OVERWRITE, IDC_AS_NEW_NAME, IDC_AS_NEW_NAME);
    m_NameEdit.EnableWindow(TRUE);
    if (CWnd* label = GetDlgItem(IDC_NAME_LABEL))
        label->EnableWindow(TRUE);
    m_NameEdit.SetWindowText(m_NewName.c_str());
    m_Overwrite = false;
    return TRUE;
}

void CDlgPaste::OnBnClickedOverwrite()
{
    m_NameEdit.EnableWindow(FALSE);
    m_NameEdit.SetWindowText("");
    if (CWnd* label = GetDlgItem(IDC_NAME_LABEL))
        label->EnableWindow(FALSE);
    m_Overwrite = true;
}

void CDlgPaste::OnBnClickedNewName()
{
    m_NameEdit.EnableWindow(TRUE);
    // m_NewName changes only in OnOK, so switching back restores the preset and not what was
    // typed.
    m_NameEdit.SetWindowText(m_NewName.c_str());
    if (CWnd* label = GetDlgItem(IDC_NAME_LABEL))
        label->EnableWindow(TRUE);
    m_Overwrite = false;
}

void CDlgPaste::OnOK()
{
    m_NewName = GetWindowTextCStr(&m_NameEdit);
    EndDialog(IDOK);
}
