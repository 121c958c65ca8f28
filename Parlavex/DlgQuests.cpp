#include "DlgQuests.h"

#include "EditorResources.h"
#include "resource.h"

CDlgQuests::CDlgQuests() : CDialog(IDD_DLGQUESTS) {}

void RegisterDlgQuestsResources()
{
    mfc::DialogTemplate page;
    page.id = IDD_DLGQUESTS;
    page.cx = 539;
    page.cy = 389;
    page.style = DS_CONTROL | DS_SETFONT | WS_CHILD;
    mfc::RegisterDialog(page);
}
