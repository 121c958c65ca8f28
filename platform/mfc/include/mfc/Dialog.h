#pragma once
// CDialog: a window built from a registered dialog template, run modally
// (DoModal) or created as a child page (Create).
//
// Creation, in the framework's order: the dialog window with its template
// size (it receives WM_SIZE before any control exists), then the controls in
// template order, then OnInitDialog. The base OnInitDialog runs the data
// exchange (DDX_Control binds member controls) and answers TRUE, which puts
// the focus on the first tab-stop control, an edit's text all selected (not
// for a hidden child page).
//
// Keys: Escape and Enter are handled by the nearest dialog around the focused
// control. Escape sends IDCANCEL to it; Enter sends the id of its default
// push button (IDOK when it has none; nothing when that button is disabled),
// unless the focused control takes Enter itself (a multi-line edit with
// ES_WANTRETURN). The base OnOK runs UpdateData(TRUE) and ends the dialog
// with IDOK, the base OnCancel ends it with IDCANCEL; a dialog that must not
// close overrides them. WM_CLOSE (the close command of the system menu or
// the window's close button) becomes IDCANCEL as well.
//
// DoModal: disables the owner, shows the dialog and hands it to the
// responder's modal loop (mfc/Backend.h) until EndDialog; then the window is
// destroyed and the owner enabled again. The answer is EndDialog's result,
// -1 when the template is missing or cannot be created. EndDialog on a
// child page only hides it.
#include "mfc/Wnd.h"

class CDialog : public CWnd
{
public:
    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // A modeless dialog (a child page when the template says WS_CHILD).
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    UINT GetTemplateId() const { return m_templateId; }
    // Dialog units to pixels with this dialog's font: x * avgWidth / 4,
    // y * height / 8, rounded.
    void MapDialogRect(LPRECT rect) const;
    // Whether DoModal is running and EndDialog has not been called yet.
    bool IsModalLoopRunning() const { return m_modalRunning; }
    int GetModalResult() const { return m_modalResult; }
    void GotoDlgCtrl(CWnd* control);
    // The id Enter sends: the first BS_DEFPUSHBUTTON child, else IDOK.
    UINT GetDefID() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    mfc::WindowClass BindsTo() const override { return mfc::WindowClass::kDialog; }

protected:
    const mfc::MessageMap* GetMessageMap() const override;

private:
    bool CreateFromTemplate(UINT templateId, CWnd* parent, bool modal);

    UINT m_templateId;
    CWnd* m_parentWnd;
    bool m_modalRunning = false;
    int m_modalResult = -1;
};

// Data exchange between controls and member values. In the save direction
// a failing routine shows its message, puts the focus on its control and
// marks the exchange failed; the routines after it do nothing and
// UpdateData answers FALSE.
class CDataExchange
{
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // The control of that id; asserts (caller misuse) when there is none.
    HWND PrepareCtrl(int id);
    void Fail();
    bool Failed() const { return m_failed; }

private:
    bool m_failed = false;
    HWND m_lastControl = nullptr;
};

// Binds a member control to the dialog's control of that id (once; later
// calls leave the binding as it is). The member must be of the control's class.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
// Save direction: the text must be a decimal integer (spaces around it
// allowed); anything else shows "Введите целое число." and fails.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// value is the index of the checked button of the group that starts at id
// (the buttons up to the next WS_GROUP), -1 when none is checked.
void DDX_Radio(CDataExchange* dx, int id, int& value);
