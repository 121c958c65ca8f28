#pragma once
// CEditorApp: the editor's application object (the single `theApp`).
//
// It owns the editor's model for the whole run: the reply manager and the
// quest-information manager as members, the quest manager through a pointer
// created at start-up and published as g_QuestManager. The pages reach the
// managers through theApp directly. InitInstance opens the log
// "Parlavex.log" in the working folder (without it the program ends at once,
// with no window and no message), runs the main dialog modally and answers
// FALSE, so the program ends when the dialog closes. The quest manager lives
// until the application object is destroyed at static destruction, before
// the kernel.
#include "PvQuestInfo.h"
#include "PvQuestManager.h"
#include "PvRepliesManager.h"

#include "mfc/mfc.h"

class CEditorApp : public CWinApp
{
public:
    CEditorApp();
    ~CEditorApp() override;

    BOOL InitInstance() override;

    // Behind the pages' Exit buttons: what the main dialog's OnOK does (the
    // editor closes when both pages' save questions agree).
    void CloseMainDialog();

    // Whether the last start-up could open the log; the program's exit
    // status tells the one who started it.
    bool IsLogOpen() const { return m_logOpen; }

    PvRepliesManager m_RepliesManager;
    PvQuestManager* m_pQuestManager;
    PvQuestInfoManager m_QuestInfoManager;

protected:
    const mfc::MessageMap* GetMessageMap() const override;

private:
    bool m_logOpen = false;
};

extern CEditorApp theApp;
