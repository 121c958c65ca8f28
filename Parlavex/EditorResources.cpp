/*
 * Describes the main dialog, the About box, the application icon and two strings as data and hands
 * them to the framework's registry. RegisterEditorResources is the single entry: it registers
 * these first and then calls the functions of the two pages. Nothing is drawn here; a dialog is
 * built later from the template found under its id, so registration has to come first.
 */
#include "EditorResources.h"

#include "resource.h"

#include "mfc/mfc.h"

using namespace mfc::rc;

namespace {

void RegisterMainIcon()
{
    // A speech bubble with lines of text.
    mfc::IconPicture icon;
    icon.id = IDR_MAINFRAME;
    icon.palette = {{'#', 0xFF1F3A68}, {'w', 0xFFFFFFFF}, {'r', 0xFFB03020}};
    icon.rows = {
        "................",
        "..############..",
        ".#wwwwwwwwwwww#.",
        "#wwwwwwwwwwwwww#",
        "#wrrrwwrrrrrrww#",
        "#wwwwwwwwwwwwww#",
        "#wrrrrrrwwrrrww#",
        "#wwwwwwwwwwwwww#",
        "#wrrrrwwwwwwwww#",
        ".#wwwwwwwwwwww#.",
        "..####ww######..",
        ".....#ww#.......",
        "....#ww#........",
        "...#w#..........",
        "...##...........",
        "................",
    };
    mfc::RegisterIcon(icon);
}

}  // namespace

void RegisterDlgCommonResources()
{
    mfc::RegisterString(AFX_IDS_APP_TITLE, "Parlavex");
    mfc::RegisterString(IDS_ABOUTBOX, "&About Parlavex...");
    RegisterMainIcon();

    mfc::DialogTemplate main;
    main.id = IDD_DLGCOMMON;
    main.caption = "Редактор диалогов и квестов";
    // The tab control below fills this area less a margin of 7 on every side: 574 - 14 = 560 and
    // 318 - 14 = 304. Change both together.
    main.cx = 574;
    main.cy = 318;
    main.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_SETFONT;
    main.fontFace = "MS Shell Dlg";
    main.fontSize = 8;
    // The tab control's size is set when the pages are placed.
    main.controls = {Control("", IDC_TAB_PAGES, WC_TABCONTROL, WS_TABSTOP, 7, 7, 560, 304)};
    mfc::RegisterDialog(main);

    mfc::DialogTemplate about;
    about.id = IDD_ABOUTBOX;
    about.caption = "О программе Parlavex";
    about.cx = 235;
    about.cy = 55;
    // DS_MODALFRAME without WS_THICKFRAME gives a fixed size, unlike the main dialog.
    about.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    about.controls = {
        LText("Parlavex, версия 1.0", IDC_ABOUT_NAME, 10, 10, 150, 8, SS_NOPREFIX),
        LText("Редактор диалогов и квестов", IDC_ABOUT_VERSION, 10, 25, 150, 8),
        DefPushButton("OK", IDOK, 178, 7, 50, 14, WS_GROUP),
    };
    mfc::RegisterDialog(about);
}

void RegisterEditorResources()
{
    RegisterDlgCommonResources();
    RegisterDlgConversationsResources();
    RegisterDlgQuestsResources();
}
