#pragma once
// Resources: dialog templates, menus, string tables and icons, declared as
// data by the program and registered by resource id.
//
// The program registers its resources once at start-up (before the first
// dialog is created); registering an id again replaces the earlier entry.
// Lookups answer null for an id nobody registered, and the callers fail the
// way the framework fails for a missing resource (a dialog is not created,
// a menu does not load, a string loads empty).
//
// Templates are written in the vocabulary of a resource script: positions
// and sizes in dialog units, the control's window class and styles. The
// rc:: helpers add the same default styles the resource compiler adds:
//
//   mfc::RegisterDialog({137, "Настройки", 0, 0, 220, 130,
//       DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, "MS Shell Dlg", 8, {
//           mfc::rc::LText("Число", IDC_STATIC, 14, 20, 100, 8),
//           mfc::rc::EditText(1208, 14, 30, 60, 14, ES_NUMBER),
//           mfc::rc::DefPushButton("OK", IDOK, 50, 110, 50, 14),
//       }});
//
// Icons are pictures of 16 × 16 characters, one row a text, with a palette
// that maps each character to a colour ('.' is transparent).
#include "mfc/WinDef.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace mfc {

struct ControlTemplate
{
    std::string className;  // WC_BUTTON, WC_EDIT, ... RICHEDIT_CLASS
    std::string text;       // 1251
    int id = IDC_STATIC;
    DWORD style = 0;        // WS_CHILD and WS_VISIBLE included
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units

    // Adds or removes styles, as "| STYLE" and "NOT STYLE" in a script.
    ControlTemplate& Add(DWORD s)
    {
        style |= s;
        return *this;
    }
    ControlTemplate& Remove(DWORD s)
    {
        style &= ~s;
        return *this;
    }
    ControlTemplate& Ex(DWORD s)
    {
        exStyle |= s;
        return *this;
    }
};

struct DialogTemplate
{
    UINT id = 0;
    std::string caption;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units; cx, cy are the client size
    DWORD style = 0;
    std::string fontFace = "MS Shell Dlg";
    int fontSize = 8;  // points
    std::vector<ControlTemplate> controls;
    DWORD exStyle = 0;
};

namespace rc {

ControlTemplate Control(const char* text, int id, const char* className, DWORD style, int x, int y, int cx, int cy,
                        DWORD exStyle = 0);
ControlTemplate LText(const char* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
ControlTemplate RText(const char* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
ControlTemplate CText(const char* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
ControlTemplate GroupBox(const char* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
ControlTemplate PushButton(const char* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
ControlTemplate DefPushButton(const char* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
ControlTemplate AutoCheckBox(const char* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
ControlTemplate AutoRadioButton(const char* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
ControlTemplate EditText(int id, int x, int y, int cx, int cy, DWORD style = 0);
ControlTemplate ComboBox(int id, int x, int y, int cx, int cy, DWORD style = 0);

}  // namespace rc

// Menus: a menu bar of pop-ups, each a list of commands and separators.
struct MenuItemTemplate
{
    std::string text;  // empty with id 0 and MF_SEPARATOR: a separator
    UINT id = 0;
    UINT flags = MF_STRING;  // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
    std::vector<MenuItemTemplate> items;  // a pop-up's items
};

struct MenuTemplate
{
    UINT id = 0;
    std::vector<MenuItemTemplate> items;
};

namespace rc {
MenuItemTemplate MenuItem(const char* text, UINT id, UINT flags = MF_STRING);
MenuItemTemplate Separator();
MenuItemTemplate Popup(const char* text, std::vector<MenuItemTemplate> items);
}  // namespace rc

// An icon drawn as characters; every row must hold `size` characters.
struct IconPicture
{
    UINT id = 0;
    std::vector<std::pair<char, uint32_t>> palette;  // character -> 0xAARRGGBB
    std::vector<std::string> rows;                   // top row first
};

// Registration. A dialog template whose controls cannot be created (an
// unknown window class) is kept: the dialog then fails to create.
void RegisterDialog(const DialogTemplate& tmpl);
void RegisterMenu(const MenuTemplate& tmpl);
void RegisterString(UINT id, const char* text);
// Answers false (and registers nothing) for a picture whose rows are not
// square or use a character the palette does not hold.
bool RegisterIcon(const IconPicture& picture);

const DialogTemplate* FindDialogTemplate(UINT id);
const MenuTemplate* FindMenuTemplate(UINT id);
const char* FindString(UINT id);
// The shared icon of a registered picture; it lives as long as the program
// and DestroyIcon leaves it alone.
HICON FindIcon(UINT id);

// Forgets every registered resource (tests start from an empty table).
void ClearResources();

}  // namespace mfc
