// The quest page's resources: dialog template 145, the tree's context menu
// 149 and the quest picture; the tree's folder pictures are shared.
#include "DlgQuests.h"

#include "EditorResources.h"

using namespace mfc::rc;

namespace {

// ES_WANTRETURN makes Enter start a new line in the value instead of pressing the dialog's default
// button. With ES_AUTOHSCROLL long lines scroll sideways and are not wrapped.
const DWORD kValueEdit = ES_MULTILINE | ES_WANTRETURN | ES_AUTOHSCROLL;
const DWORD kDropDown = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;

// The right-hand column: a label at x 226 and the value at x 353.
const int kLabelX = 226;
const int kValueX = 353;
// Both widths end at the page's right edge: 353 + 179 = 532, the same as the group box on top (7 +
// 525). The narrow one ends at 353 + 158 = 511 and leaves room for "+" at 512 and "-" at 522, each
// 10 wide.
const int kValueWide = 179;
const int kValueNarrow = 158;

// A label ends where its value starts rather than one unit inside it.
mfc::ControlTemplate Label(const char* text, int id, int y)
{
    // A label is 8 units high in a row of 12, so 2 units down centres it beside its value. Callers
    // pass the same y for both.
    return LText(text, id, kLabelX, y + 2, kValueX - kLabelX, 8);
}

mfc::ControlTemplate ValueEdit(int id, int y, int x = kValueX, int cx = kValueWide)
{
    // The sunken static edge takes the place of the plain border; with both styles the field would
    // have two frames.
    return EditText(id, x, y, cx, 12, kValueEdit).Remove(WS_BORDER).Ex(WS_EX_STATICEDGE);
}

// The height of 100 covers the field together with its dropped-down list; the closed field is only
// as high as its font needs.
mfc::ControlTemplate ValueCombo(int id, int y, int cx = kValueWide, DWORD style = kDropDown)
{
    return ComboBox(id, kValueX, y, cx, 100, style);
}

mfc::ControlTemplate SmallButton(const char* text, int id, int x, int y)
{
    return PushButton(text, id, x, y, 10, 12);
}

// Seven buttons of 67 units stand 74 apart, which leaves gaps of 7. The last one starts at 13 + 6
// * 74 = 457 and ends at 524, inside the group box that ends at 532. An eighth would not fit.
void AddTopBar(std::vector<mfc::ControlTemplate>& c)
{
    c.push_back(GroupBox("", 1200, 7, 7, 525, 41));
    const struct
    {
        const char* text;
        int id;
    } buttons[] = {
        {"Открыть файл...", 1000}, {"Новый файл", 1212}, {"Сохранить", 1001}, {"Сохранить как...", 1003},
        {"Перечитать", 1305},      {"Применить", 1304},  {"Выход", 1275},
    };
    int x = 13;
    for (const auto& b : buttons)
    {
        c.push_back(PushButton(b.text, b.id, x, 13, 67, 14));
        x += 74;
    }
    c.push_back(EditText(1307, 10, 31, 250, 14, ES_READONLY | ES_AUTOHSCROLL));
    c.push_back(EditText(1308, 279, 31, 250, 14, ES_READONLY | ES_AUTOHSCROLL));
    // Created hidden: the control exists under its id but does not show, so its overlap with the
    // lower edge of the group box is not seen.
    c.push_back(PushButton("Readme", 1303, 411, 47, 67, 14).Remove(WS_VISIBLE));
}

// The column spans x 7 to 212. The last row fills it exactly: the combo box ends at 191, "+" runs
// from 192 to 202 and "-" from 202 to 212.
void AddLeftColumn(std::vector<mfc::ControlTemplate>& c)
{
    c.push_back(LText("Дерево квестов", IDC_STATIC, 7, 52, 120, 8));
    // TVS_SHOWSELALWAYS keeps the selected item marked while the focus is in one of the value
    // fields.
    c.push_back(Control("", 1219, WC_TREEVIEW,
                        TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
                        7, 62, 205, 177));
    c.push_back(LText("Просмотр", 1302, 7, 249, 120, 8));
    // Starts disabled, so the user can neither type in it nor give it the focus.
    c.push_back(Control("", 1300, RICHEDIT_CLASS,
                        ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL |
                            WS_BORDER | WS_TABSTOP | WS_DISABLED,
                        7, 261, 205, 68));
    c.push_back(LText("Взаимоисключающие квесты", 1310, 7, 336, 150, 8));
    c.push_back(ComboBox(1311, 7, 347, 184, 100, kDropDown));
    c.push_back(SmallButton("+", 1312, 192, 347));
    c.push_back(SmallButton("-", 1313, 202, 347));
}

// Rows are 12 units high and mostly 13 apart. Moving one row means moving those below it too,
// since each y is written out by hand.
void AddParameters(std::vector<mfc::ControlTemplate>& c)
{
    c.push_back(LText("Параметры квеста", 1267, kLabelX, 50, 128, 8));
    c.push_back(LText("Параметр", 1231, kLabelX, 61, kValueX - kLabelX, 8));
    c.push_back(LText("Значение", 1232, kValueX, 61, 128, 8));

    c.push_back(Label("Name (Имя)", 1230, 73));
    c.push_back(ValueEdit(1221, 73));
    c.push_back(Label("Automatic", 1233, 86));
    c.push_back(ValueCombo(1235, 86));
    c.push_back(Label("ConditionToGive", 1234, 99));
    // Four controls share this value column: "op." from 353 to 368, its combo box from 369 to 441,
    // "type" from 444 to 460 and its combo box from 460 to 532.
    c.push_back(LText("op.", 1236, kValueX, 101, 15, 8));
    c.push_back(ComboBox(1237, 369, 99, 72, 100, kDropDown));
    c.push_back(LText("type", 1238, 444, 101, 16, 8));
    c.push_back(ComboBox(1239, 460, 99, 72, 100, kDropDown));
    c.push_back(Label("PrecedingQuests", 1240, 112));
    c.push_back(ValueCombo(1241, 112, kValueNarrow));
    c.push_back(SmallButton("+", 1268, 512, 112));
    c.push_back(SmallButton("-", 1269, 522, 112));
    c.push_back(Label("SubQuestCondition", 1242, 125));
    c.push_back(ValueCombo(1243, 125));
    c.push_back(Label("CheckAll", 1244, 138));
    // Without CBS_AUTOHSCROLL the typed text is limited to what fits in the width of the field.
    c.push_back(ValueCombo(1245, 138, kValueWide, CBS_DROPDOWN | WS_VSCROLL));

    const struct
    {
        const char* label;
        int labelId;
        int editId;
        int y;
    } scripts[] = {
        {"OnTake (Если взят)", 1246, 1222, 151},
        {"OnComplete (Если выполнен)", 1247, 1223, 164},
        {"OnFail (Если провален)", 1248, 1224, 177},
        {"OnCanBeGiven(Если может быть дан)", 1249, 1225, 190},
        {"TimeForComplete(Время - мес д ч мин)", 1285, 1286, 202},
    };
    for (const auto& s : scripts)
    {
        c.push_back(Label(s.label, s.labelId, s.y));
        c.push_back(ValueEdit(s.editId, s.y));
    }
    c.push_back(Label("Levels (Имена карт)", 1281, 215));
    c.push_back(ValueCombo(1282, 215, kValueNarrow));
    c.push_back(SmallButton("+", 1283, 512, 215));
    c.push_back(SmallButton("-", 1284, 522, 215));
}

void AddInformation(std::vector<mfc::ControlTemplate>& c)
{
    c.push_back(AutoCheckBox("Опциональные параметры квеста", 1270, kLabelX, 235, 200, 10));
    const struct
    {
        const char* label;
        int labelId;
        int editId;
        int y;
    } texts[] = {
        {"BriefDiz (Краткое описание)", 1250, 1226, 249},
        {"FullDiz (Полное описание)", 1251, 1227, 262},
        {"LiteraryDiz (Описание в журнале)", 1252, 1228, 275},
    };
    for (const auto& t : texts)
    {
        c.push_back(Label(t.label, t.labelId, t.y));
        c.push_back(ValueEdit(t.editId, t.y));
    }
    c.push_back(Label("Maps (Имена карт)", 1255, 288));
    c.push_back(ValueCombo(1256, 288, kValueNarrow));
    c.push_back(SmallButton("+", 1273, 512, 288));
    c.push_back(SmallButton("-", 1274, 522, 288));
    // The two radios stand next to each other in the template so that they
    // form one group: checking one clears the other.
    c.push_back(AutoRadioButton("", 1277, 356, 301, 15, 12, WS_GROUP | WS_TABSTOP));
    // No WS_GROUP here: that style would start a new group and the two radios would no longer
    // clear each other.
    c.push_back(AutoRadioButton("", 1278, 356, 314, 15, 12));
    c.push_back(Label("Coordinates (Координаты)", 1264, 301));
    // The field starts at 375 to clear the radio, which ends at 371, and stops at 519, just before
    // the ">>" button at 521. The TargetObjName row has the same layout.
    c.push_back(ValueEdit(1257, 301, 375, 144));
    c.push_back(PushButton(">>", 1276, 521, 301, 11, 12));
    c.push_back(Label("TargetObjName (Имя объекта)", 1272, 314));
    c.push_back(ValueEdit(1280, 314, 375, 144));
    c.push_back(PushButton(">>", 1279, 521, 314, 11, 12));
    c.push_back(Label("IsMainQuest", 1258, 327));
    c.push_back(ValueCombo(1259, 327));
    c.push_back(Label("SmallImage", 1260, 340));
    c.push_back(ValueEdit(1261, 340));
    c.push_back(Label("LargeImage", 1262, 353));
    c.push_back(ValueEdit(1263, 353));
    c.push_back(Label("HirerName (Имя нанимателя)", 1265, 366));
    c.push_back(ValueEdit(1266, 366));
}

// The 16 x 16 picture of a quest, a scroll; the folders are those of the
// reply page (RegisterFolderPictures).
const char* const kQuestIcon[] = {
    "................", "..############..", ".#wwwwwwwwwwww#.", ".#w#########ww#.", "..#wwwwwwwwww#..",
    "..#w########w#..", "..#wwwwwwwwww#..", "..#w#######ww#..", "..#wwwwwwwwww#..", "..#w########w#..",
    "..#wwwwwwwwww#..", "..#w######www#..", "..#wwwwwwwwww#..", ".#wwwwwwwwwwww#.", ".#w##########w#.",
    "..############..",
};
// The parameter is a reference to an array of exactly 16 rows, so a picture with more or fewer
// does not compile. The length of each row is not checked.
void RegisterPicture(UINT id, const char* const (&rows)[16])
{
    mfc::IconPicture picture;
    picture.id = id;
    // Only "#" and "w" have a colour here. A picture drawn with other letters needs them added to
    // this palette.
    picture.palette = {{'#', 0xFF404040u}, {'w', 0xFFF4EED8u}};
    picture.rows.assign(rows, rows + 16);
    mfc::RegisterIcon(picture);
}

}  // namespace

void RegisterDlgQuestsResources()
{
    mfc::DialogTemplate page;
    page.id = CDlgQuests::IDD;
    // The controls end at 532, so 539 leaves the same margin of 7 as on the left. The lowest row
    // ends at 366 + 12 = 378, within the height of 389.
    page.cx = 539;
    page.cy = 389;
    // A child window without caption or frame, to be placed inside another dialog. DS_CONTROL lets
    // the Tab key move between the page's controls and those of its parent.
    page.style = DS_SETFONT | DS_CONTROL | WS_CHILD;
    page.fontFace = "MS Shell Dlg";
    page.fontSize = 8;
    // The order of the controls in the template is also the Tab order, so these four calls set how
    // the focus travels: top bar, left column, parameters, information.
    AddTopBar(page.controls);
    AddLeftColumn(page.controls);
    AddParameters(page.controls);
    AddInformation(page.controls);
    mfc::RegisterDialog(page);

    mfc::MenuTemplate menu;
    menu.id = 149;
    // The commands sit inside one popup because a context menu is shown from a popup, not from the
    // menu bar that holds it.
    menu.items = {Popup("Квесты", {
                                      MenuItem("Добавить квест", 32809),
                                      Separator(),
                                      MenuItem("Добавить папку", 32799),
                                      MenuItem("Переименовать папку", 32801),
                                      Separator(),
                                      MenuItem("Удалить", 32778),
                                  })};
    mfc::RegisterMenu(menu);

    RegisterPicture(148, kQuestIcon);
    RegisterFolderPictures();
}
