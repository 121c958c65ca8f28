#pragma once
// CAboutDlg: the About box (template IDD_ABOUTBOX), run modally from the main
// window's system menu.
#include "mfc/mfc.h"

class CAboutDlg : public CDialog
{
public:
    CAboutDlg();
};
