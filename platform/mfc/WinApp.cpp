// The application object and the framework's start.
#include "Window.h"

#include "mfc/Resources.h"
#include "mfc/WinApp.h"

#include <cstdio>

namespace {

// The one application object, entered by its constructor. AfxWinMain relies on it having been
// constructed already.
CWinApp* g_app = nullptr;

}  // namespace

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(nullptr)
{
    if (g_app)
        mfc::detail::Misuse("a second application object", "CWinApp::CWinApp");
    // The latest object takes over if Misuse returns.
    g_app = this;
    if (appName)
    {
        m_appName = appName;
        // The public pointer refers to m_appName's own buffer, so it has to be fetched again after
        // each assignment. Without a name it stays null, and AfxWinMain chooses one.
        m_pszAppName = m_appName.GetString();
    }
}

CWinApp::~CWinApp()
{
    // An object that has been replaced must not clear its successor's entry.
    if (g_app == this)
        g_app = nullptr;
}

const mfc::MessageMap* CWinApp::GetMessageMap() const
{
    // Built once at the first call and chained to the base class's map.
    static const mfc::MessageMap map(CCmdTarget::GetMessageMap(), {
                                                                       mfc::Command(ID_HELP, &CWinApp::OnHelp),
                                                                   });
    return &map;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

HICON CWinApp::LoadIcon(UINT resourceId) const { return mfc::FindIcon(resourceId); }

void CWinApp::SetAppName(LPCTSTR name)
{
    m_appName = name;
    m_pszAppName = m_appName.GetString();
}

void CWinApp::SetRegistryKey(LPCTSTR key)
{
    m_registryKey = key;
    m_pszRegistryKey = m_registryKey.GetString();
}

void CWinApp::OnHelp() { AfxMessageBox("Справка для этой программы не установлена.", MB_OK | MB_ICONINFORMATION); }

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

LPCTSTR AfxGetAppName()
{
    if (g_app && g_app->m_pszAppName)
        return g_app->m_pszAppName;
    // Before a name is set the title resource serves, then an empty string, so the answer is never
    // null.
    const char* title = mfc::FindString(AFX_IDS_APP_TITLE);
    return title ? title : "";
}

void AfxEnableControlContainer()
{
    // The dialogs hold no embedded components; there is no container to set up.
}

int AfxWinMain(int argc, char** argv)
{
    CWinApp* app = AfxGetApp();
    if (!app)
    {
        fprintf(stderr, "mfc: the program defines no application object\n");
        return 1;
    }
    if (!app->m_pszAppName)
    {
        const char* title = mfc::FindString(AFX_IDS_APP_TITLE);
        std::string name = title ? title : "";
        // The program's file name is the last resort: "/opt/bin/editor.exe" becomes "editor". A
        // dot in first place is kept, so ".tool" stays whole.
        if (name.empty() && argc > 0 && argv && argv[0])
        {
            name = argv[0];
            size_t slash = name.find_last_of("/\\");
            if (slash != std::string::npos)
                name = name.substr(slash + 1);
            size_t dot = name.rfind('.');
            if (dot != std::string::npos && dot > 0)
                name = name.substr(0, dot);
        }
        app->SetAppName(name.c_str());
    }
    // The editor's start answers FALSE after its modal main dialog; there is
    // no message loop to enter either way.
    app->InitInstance();
    int code = app->ExitInstance();
    // Messages still posted are handled here, after ExitInstance; they do not alter its exit code.
    mfc::detail::ProcessPosted();
    return code;
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT)
{
    CWnd* main = AfxGetMainWnd();
    // A main window that is already destroyed cannot own the box, which then opens without an
    // owner.
    HWND owner = main && mfc::detail::IsLive(main->m_hWnd) ? main->m_hWnd : nullptr;
    return mfc::detail::ShowMessageBox(owner, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId)
{
    const char* text = mfc::FindString(promptId);
    // An unknown string id still shows the box, with empty text.
    return AfxMessageBox(text ? text : "", type, helpId);
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { return TRUE; }
void InitCommonControls() {}
