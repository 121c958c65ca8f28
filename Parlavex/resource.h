#pragma once
// Resource ids of the editor's application and main dialog, and the
// templates of the two pages the main dialog hosts. Each page keeps the ids
// of its own controls beside its class.

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_DLGCONVERSATIONS 102
#define IDR_MAINFRAME 138
#define IDD_DLGQUESTS 145
#define IDD_DLGCOMMON 147

// The About item of the main window's system menu; system commands below
// 0xF000 keep their low four bits clear.
#define IDM_ABOUTBOX 0x0010

#define IDC_TAB_PAGES 1301
#define IDC_ABOUT_NAME 1401
#define IDC_ABOUT_VERSION 1402
