#include "DlgConversations.h"

#include "EditorResources.h"
#include "resource.h"

CDlgConversations::CDlgConversations() : CDialog(IDD_DLGCONVERSATIONS) {}

void RegisterDlgConversationsResources()
{
    mfc::DialogTemplate page;
    page.id = IDD_DLGCONVERSATIONS;
    page.cx = 510;
    page.cy = 318;
    page.style = DS_CONTROL | DS_SETFONT | WS_CHILD | WS_VISIBLE;
    mfc::RegisterDialog(page);
}
