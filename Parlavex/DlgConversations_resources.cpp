// The reply page's resources: template 102, the tree's context menu 139, the
// twelve tree pictures, and the templates of the small dialogs (137, 140,
// 141). Each is registered once, when the first dialog that needs it is made.
#include "EditorResources.h"
#include "ReplyPageIds.h"
#include "mfc/mfc.h"

#include <string>
#include <vector>

using namespace mfc::rc;

namespace {

// Positions and sizes are in dialog units and so scale with the font given here. Save and Apply
// start disabled; SetModified and OnEnChangeReplyField enable them once there is something to save
// or apply. The role field is disabled too, so it shows the role but takes no typing.
void RegisterPageTemplate()
{
    // ES_WANTRETURN makes Enter start a new line in the text and script fields instead of pressing
    // the default button. With ES_AUTOHSCROLL long lines scroll sideways rather than wrap.
    const DWORD rich = ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_BORDER | WS_VSCROLL |
                       WS_HSCROLL | WS_TABSTOP;
    // TVS_SHOWSELALWAYS keeps the selection visible while the focus is in an edit field, which
    // matters because Apply works on the selected item. TVS_LINESATROOT is needed for the buttons
    // to appear on root items as well.
    const DWORD tree = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
    mfc::RegisterDialog({IDD_REPLY_PAGE, "", 0, 0, 510, 318, DS_SETFONT | DS_CONTROL | WS_CHILD | WS_VISIBLE,
        "MS Shell Dlg", 8, {
            GroupBox("", IDC_FILE_GROUP, 7, 7, 496, 44),
            PushButton("Открыть файл...", IDC_OPEN, 10, 16, 67, 14),
            PushButton("Новый файл", IDC_NEW_FILE, 77, 16, 67, 14),
            PushButton("Сохранить", IDC_SAVE, 144, 16, 67, 14, WS_DISABLED),
            PushButton("Сохранить как...", IDC_SAVE_AS, 211, 16, 67, 14),
            PushButton("Перечитать", IDC_RELOAD, 279, 16, 67, 14),
            PushButton("Применить", IDC_APPLY, 361, 16, 67, 14, WS_DISABLED),
            PushButton("Выход", IDC_EXIT, 434, 16, 67, 14),
            PushButton("Настройки...", IDC_OPTIONS, 434, 34, 67, 14),
            EditText(IDC_FILE_NAME, 10, 33, 237, 14, ES_READONLY | ES_AUTOHSCROLL),
            LText("Дерево реплик", IDC_TREE_LABEL, 7, 52, 52, 8),
            Control("", IDC_TREE, WC_TREEVIEW, tree, 7, 63, 288, 148),
            LText("Текст", IDC_TEXT_LABEL, 7, 217, 65, 8),
            Control("", IDC_TEXT, RICHEDIT_CLASS, rich, 7, 228, 288, 83),
            LText("Имя", IDC_NAME_LABEL, 322, 52, 72, 8),
            EditText(IDC_NAME, 323, 63, 180, 14, ES_AUTOHSCROLL),
            LText("Роль", IDC_ROLE_LABEL, 322, 78, 54, 8),
            EditText(IDC_ROLE, 322, 89, 110, 14, ES_AUTOHSCROLL | WS_DISABLED),
            PushButton("Проверка синтаксиса", IDC_CHECK_CONDITION, 421, 110, 82, 13),
            LText("Скрипт-условие", IDC_CONDITION_LABEL, 322, 115, 73, 8),
            Control("", IDC_CONDITION, RICHEDIT_CLASS, rich, 322, 125, 181, 82),
            PushButton("Проверка синтаксиса", IDC_CHECK_RESULT, 421, 215, 82, 13),
            LText("Скрипт-результат", IDC_RESULT_LABEL, 321, 218, 68, 8),
            Control("", IDC_RESULT, RICHEDIT_CLASS, rich, 322, 229, 181, 82),
        }});
}

// A context menu has to be a popup, so all commands sit in a single submenu, and it is this
// submenu that gets tracked, not the menu around it.
void RegisterTreeMenu()
{
    mfc::RegisterMenu({IDR_REPLY_TREE_MENU, {
        Popup("Дерево", {
            MenuItem("Добавить дочернюю реплику игрока", ID_ADD_CHILD_PLAYER),
            MenuItem("Добавить дочернюю реплику NPC", ID_ADD_CHILD_NPC),
            Separator(),
            MenuItem("Добавить следующую реплику игрока", ID_ADD_NEXT_PLAYER),
            MenuItem("Добавить следующую реплику NPC", ID_ADD_NEXT_NPC),
            Separator(),
            MenuItem("Добавить папку", ID_ADD_FOLDER),
            MenuItem("Переименовать папку", ID_RENAME_FOLDER),
            Separator(),
            MenuItem("Удалить", ID_DELETE),
        }),
    }});
}

// ---- pictures --------------------------------------------------------------
// k outline, f face, b clothes, g the loop arrow, y folder, Y folder inside.

const std::vector<std::string> kPerson = {
    "................", "......kkkk......", ".....kffffk.....", "....kffffffk....",
    "....kffffffk....", "....kffffffk....", ".....kffffk.....", "......kkkk......",
    "....kkkkkkkk....", "...kbbbbbbbbk...", "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..",
    "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..", "..kkkkkkkkkkkk..", "................",
};

// The first ten rows match kPerson; below them the arrow covers the lower right corner. Like the
// other pictures it is 16 rows of 16 characters, and an edit has to keep that size.
const std::vector<std::string> kPersonLoop = {
    "................", "......kkkk......", ".....kffffk.....", "....kffffffk....",
    "....kffffffk....", "....kffffffk....", ".....kffffk.....", "......kkkk......",
    "....kkkkkkkk....", "...kbbbbbbbbk...", "..kbbbbbbbgggg..", "..kbbbbbbg...gg.",
    "..kbbbbbbg....g.", "..kbbbbbbg..ggg.", "..kkkkkkkkg..gg.", "...........ggg..",
};

// Neither folder picture uses the letter b, so the clothes colour has no effect on them.
const std::vector<std::string> kFolder = {
    "................", "................", ".kkkkk..........", "kyyyyyk.........",
    "kyyyyyykkkkkkkk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyyk.", "kkkkkkkkkkkkkkk.", "................", "................",
};

const std::vector<std::string> kFolderOpen = {
    "................", "................", ".kkkkk..........", "kyyyyyk.........",
    "kyyyyyykkkkkkk..", "kyyyyyyyyyyyyk..", "kyyykkkkkkkkkkkk", "kyykYYYYYYYYYYYk",
    "kyykYYYYYYYYYYk.", "kykYYYYYYYYYYYk.", "kykYYYYYYYYYYk..", "kkYYYYYYYYYYYk..",
    "kkYYYYYYYYYYYk..", "kkkkkkkkkkkkk...", "................", "................",
};

// Drag variants are the same pictures, half transparent.
uint32_t Faded(uint32_t argb, bool drag)
{
    // Keeps the colour and replaces the alpha byte: 0xFF3060D0 becomes 0x903060D0, which is 144 of
    // 255 or about 56 percent opaque.
    return drag ? (argb & 0x00FFFFFF) | 0x90000000 : argb;
}

// Turns one letter picture into a registered icon. The palette is built anew for each call, so the
// same rows give a player or an NPC through clothes alone, and a normal or a drag picture through
// drag.
void RegisterPicture(UINT id, const std::vector<std::string>& rows, uint32_t clothes, bool drag)
{
    mfc::IconPicture p;
    p.id = id;
    p.rows = rows;
    // The background does not go through Faded: that would turn 0x00000000 into 0x90000000, a grey
    // veil over the whole square of a drag picture. A new letter in the rows needs an entry here.
    p.palette = {
        {'.', 0x00000000},
        {'k', Faded(0xFF202020, drag)},
        {'f', Faded(0xFFF0C8A0, drag)},
        {'b', Faded(clothes, drag)},
        {'g', Faded(0xFF20A040, drag)},
        {'y', Faded(0xFFE0B030, drag)},
        {'Y', Faded(0xFFF8DC70, drag)},
    };
    mfc::RegisterIcon(p);
}

// Four table rows with two pictures each make eight, and the folders add four, which gives the
// twelve tree pictures.
void RegisterTreePictures()
{
    const uint32_t player = 0xFF3060D0;
    const uint32_t npc = 0xFFD07020;
    struct Row
    {
        UINT id;
        UINT dragId;
        // Points to the vectors above, which are built during static initialization, so
        // registration must not run from a static initializer in another file.
        const std::vector<std::string>* rows;
        uint32_t clothes;
    };
    const Row rows[] = {
        {IDI_PLAYER, IDI_PLAYER_DRAG, &kPerson, player},
        {IDI_NPC, IDI_NPC_DRAG, &kPerson, npc},
        {IDI_PLAYER_LOOP, IDI_PLAYER_LOOP_DRAG, &kPersonLoop, player},
        {IDI_NPC_LOOP, IDI_NPC_LOOP_DRAG, &kPersonLoop, npc},
    };
    for (const Row& r : rows)
    {
        RegisterPicture(r.id, *r.rows, r.clothes, false);
        RegisterPicture(r.dragId, *r.rows, r.clothes, true);
    }
    RegisterFolderPictures();
}

// The three fields are the number and the two templates that OnBnClickedOptions takes over on OK.
// ES_NUMBER limits typing to digits. The spin control has UDS_SETBUDDYINT but not UDS_AUTOBUDDY,
// so the dialog code has to name the number field as its buddy before the arrows can change it.
void RegisterOptionsTemplate()
{
    mfc::RegisterDialog({IDD_OPTIONS, "Настройки", 0, 0, 200, 130,
        DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, "MS Shell Dlg", 8, {
            GroupBox("Имя реплики по умолчанию", IDC_STATIC, 7, 7, 186, 96),
            LText("Число для формировния следующего имени", IDC_STATIC, 14, 18, 172, 8),
            EditText(IDC_NUMBER, 14, 28, 60, 14, ES_NUMBER | ES_AUTOHSCROLL),
            Control("", IDC_NUMBER_SPIN, UPDOWN_CLASS, UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 74, 28,
                    10, 14),
            LText("Шаблон для имени реплики игрока", IDC_STATIC, 14, 46, 172, 8),
            EditText(IDC_PLAYER_TEMPLATE, 14, 56, 172, 14, ES_AUTOHSCROLL),
            LText("Шаблон для имени реплики NPC", IDC_STATIC, 14, 74, 172, 8),
            EditText(IDC_NPC_TEMPLATE, 14, 84, 172, 14, ES_AUTOHSCROLL),
            DefPushButton("OK", IDOK, 88, 109, 50, 14),
            PushButton("Отмена", IDCANCEL, 143, 109, 50, 14),
        }});
}

// Shown when the clipboard reply and the model's reply share a name but differ in content.
// WS_GROUP on the first radio button opens the group in which the two clear each other. The
// template checks neither, so the initial choice is up to the dialog code.
void RegisterPasteTemplate()
{
    mfc::RegisterDialog({IDD_PASTE, "Вставить из буфера", 0, 0, 200, 119,
        DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, "MS Shell Dlg", 8, {
            LText("Реплика была изменена", IDC_STATIC, 7, 7, 186, 8),
            GroupBox("Варианты действий", IDC_STATIC, 7, 20, 186, 42),
            AutoRadioButton("Перезаписать оригинал", IDC_OVERWRITE, 14, 32, 172, 10, WS_GROUP | WS_TABSTOP),
            AutoRadioButton("Новое имя для реплики из буфера", IDC_AS_NEW_NAME, 14, 46, 172, 10),
            LText("Новое имя", IDC_NAME_LABEL, 7, 67, 186, 8),
            EditText(IDC_NEW_NAME, 7, 77, 186, 14, ES_AUTOHSCROLL),
            DefPushButton("OK", IDOK, 88, 98, 50, 14),
            PushButton("Cancel", IDCANCEL, 143, 98, 50, 14),
        }});
}

// The caption and the second label are empty here, so their text has to be set at run time.
// IDC_NEW_NAME and IDC_NAME_LABEL also occur in the paste dialog, which is fine because a control
// id needs to be unique only within its own dialog.
void RegisterNewNameTemplate()
{
    mfc::RegisterDialog({IDD_NEW_NAME, "", 0, 0, 200, 69,
        DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, "MS Shell Dlg", 8, {
            LText("Введите новое имя", IDC_STATIC, 7, 7, 186, 8),
            LText("", IDC_NAME_LABEL, 7, 17, 186, 8),
            EditText(IDC_NEW_NAME, 7, 28, 186, 14, ES_AUTOHSCROLL),
            PushButton("OK", IDOK, 88, 48, 50, 14),
            DefPushButton("Cancel", IDCANCEL, 143, 48, 50, 14),
        }});
}

}  // namespace

// Stands outside the unnamed namespace and so can be called from other files, for a tree that
// needs folders but no persons. The 0 passed as clothes is just a filler.
void RegisterFolderPictures()
{
    RegisterPicture(IDI_FOLDER, kFolder, 0, false);
    RegisterPicture(IDI_FOLDER_DRAG, kFolder, 0, true);
    RegisterPicture(IDI_FOLDER_OPEN, kFolderOpen, 0, false);
    RegisterPicture(IDI_FOLDER_OPEN_DRAG, kFolderOpen, 0, true);
}

// Each template has its own check, so repeated calls register nothing twice and a small dialog can
// be prepared without the page itself.
void RegisterReplyDialogTemplates()
{
    if (!mfc::FindDialogTemplate(IDD_OPTIONS))
        RegisterOptionsTemplate();
    if (!mfc::FindDialogTemplate(IDD_PASTE))
        RegisterPasteTemplate();
    if (!mfc::FindDialogTemplate(IDD_NEW_NAME))
        RegisterNewNameTemplate();
}

// Can be called each time a page is made; after the first call the checks find everything in
// place.
void RegisterReplyPageResources()
{
    RegisterReplyDialogTemplates();
    if (!mfc::FindDialogTemplate(IDD_REPLY_PAGE))
        RegisterPageTemplate();
    if (!mfc::FindMenuTemplate(IDR_REPLY_TREE_MENU))
        RegisterTreeMenu();
    // One icon answers for all twelve, because RegisterTreePictures registers them together. A
    // tree picture registered elsewhere would not be covered by this check.
    if (!mfc::FindIcon(IDI_PLAYER))
        RegisterTreePictures();
}
