#pragma once
// DlgNewName: asks for one name (a new reply's, a folder's). Enter cancels:
// "Cancel" is the default button, so a name is taken only by a click on OK.
#include "ReplyPageIds.h"
#include "core/stringqel.h"
#include "mfc/mfc.h"

class DlgNewName : public CDialog
{
public:
    enum { IDD = IDD_NEW_NAME };

    explicit DlgNewName(CWnd* parent = nullptr);

    // Shows the dialog with the caption and the name preset; answers the
    // modal result (IDOK when a name was entered).
    INT_PTR AskName(const CStr& caption, const CStr& defaultName);
    const CStr& GetName() const { return m_Name; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    CEdit m_NameEdit;
    CStr m_Name;
    CStr m_Caption;
};
