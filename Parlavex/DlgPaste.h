#pragma once
// CDlgPaste: what to do with a clipboard reply whose original changed after
// it was copied: overwrite the original, or paste it under a new name.
#include "ReplyPageIds.h"
#include "core/stringqel.h"
#include "mfc/mfc.h"

class CDlgPaste : public CDialog
{
public:
    enum { IDD = IDD_PASTE };

    explicit CDlgPaste(const CStr& presetName, CWnd* parent = nullptr);

    const CStr& GetNewName() const { return m_NewName; }
    bool GetOverwrite() const { return m_Overwrite; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

protected:
    const mfc::MessageMap* GetMessageMap() const override;
    void OnBnClickedOverwrite();
    void OnBnClickedNewName();

private:
    CStr m_NewName;
    bool m_Overwrite = false;
    CEdit m_NameEdit;
    CButton m_OverwriteRadio;
    CButton m_NewNameRadio;
};
