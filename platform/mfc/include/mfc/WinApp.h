#pragma once
// CWinApp: the application object, and the framework's start.
//
// The program defines one object of a class derived from CWinApp (a static
// object); its constructor makes it the application. AfxWinMain runs its
// InitInstance and then ExitInstance, whose code it answers. There is no
// message loop behind it: the editor's InitInstance runs its main dialog
// modally and answers FALSE, so the program ends when the dialog closes.
//
// The application's command table (CWinApp handles ID_HELP) is consulted
// after a window's own table for commands nobody handled.
#include "mfc/CString.h"
#include "mfc/MessageMap.h"
#include "mfc/WinDef.h"

class CWnd;

class CWinApp : public CCmdTarget
{
public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    HICON LoadIcon(UINT resourceId) const;
    void SetRegistryKey(LPCTSTR key);
    // m_pszAppName (AfxWinMain sets it from AFX_IDS_APP_TITLE or argv[0]
    // when the constructor had none).
    void SetAppName(LPCTSTR name);

    // The framework's help handler: there is no help file to show, so it
    // tells the user so.
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    const char* m_pszAppName;
    const char* m_pszRegistryKey = nullptr;

protected:
    const mfc::MessageMap* GetMessageMap() const override;

private:
    CString m_appName;
    CString m_registryKey;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCTSTR AfxGetAppName();
void AfxEnableControlContainer();

// Runs the application object. argv[0] names the application when its
// constructor gave no name.
int AfxWinMain(int argc, char** argv);

// Message boxes owned by the main window, captioned with the application's name.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = (UINT)-1);

// The common controls are always there; these only answer TRUE.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
void InitCommonControls();
