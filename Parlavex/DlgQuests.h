#pragma once
// Placeholder of the quest page, standing in until the page itself lands:
// a blank hidden child dialog of the page's template size whose save
// question always agrees. The page's own DlgQuests.h and .cpp replace these
// files whole (see DlgCommon.h for what the main dialog needs).
#include "mfc/mfc.h"

class CDlgQuests : public CDialog
{
public:
    CDlgQuests();

    bool AskSaveChanges() { return true; }

    // Enter and Escape inside the page do nothing.
    void OnOK() override {}
    void OnCancel() override {}
};
