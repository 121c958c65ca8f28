#include "EditorApp.h"

#include "DlgCommon.h"

#include "core/Kernel.h"

CEditorApp theApp;

CEditorApp::CEditorApp() : m_pQuestManager(nullptr) {}

CEditorApp::~CEditorApp()
{
    if (g_QuestManager == m_pQuestManager)
        g_QuestManager = nullptr;
    delete m_pQuestManager;
    m_pQuestManager = nullptr;
}

const mfc::MessageMap* CEditorApp::GetMessageMap() const
{
    static const mfc::MessageMap map(CWinApp::GetMessageMap(), {
        mfc::Command(ID_HELP, &CWinApp::OnHelp),
    });
    return &map;
}

BOOL CEditorApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();

    // The rich-edit control is part of the dialog layer here; there is no
    // separate library to load for it.
    AfxEnableControlContainer();
    SetRegistryKey("Local AppWizard-Generated Applications");

    m_logOpen = g_Kernel->InitLog("Parlavex.log");
    if (!m_logOpen)
        return FALSE;

    // A failed allocation leaves both null; the pages then run without quests.
    delete m_pQuestManager;
    m_pQuestManager = new PvQuestManager;
    g_QuestManager = m_pQuestManager;

    CDlgCommon dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

void CEditorApp::CloseMainDialog()
{
    if (CDlgCommon* dlg = dynamic_cast<CDlgCommon*>(m_pMainWnd))
        dlg->OnOK();
}
