/*
 * Builds the dialogs the facade tests run on and turns the messages they receive into text that a
 * test can compare. The templates must be registered first, since a Form creates its dialog from
 * them by id. A command or notification reaching the dialog is named, appended to the event list,
 * and then offered to the test's hook. A preset answer can replace the base class's handling of a
 * notification. Misuse reports take another path, through a handler into one static list that a
 * new recorder empties.
 */
#include "MfcTest.h"

namespace mfctest {

using namespace mfc::rc;

// The fixture's SetUp runs this before its tests, so the tables are emptied first and what one
// test registered does not carry into the next.
void RegisterTestTemplates()
{
    mfc::ClearResources();
    mfc::DialogTemplate form;
    form.id = kFormDialog;
    form.caption = "Форма";
    form.cx = 300;
    form.cy = 200;
    // WS_VISIBLE is absent, so the window stays hidden until Form calls ShowWindow.
    form.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    // Order matters here. UDS_AUTOBUDDY gives a spin the control just before it, so kSpin must
    // follow kBuddy directly. WS_GROUP on the first and third radio buttons makes two groups, A
    // with B and C alone. kEdit comes first and so holds the focus once the form is up.
    form.controls = {
        EditText(kEdit, 10, 10, 100, 14),
        EditText(kMultiEdit, 10, 30, 100, 40, ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL),
        Control("", kRich, RICHEDIT_CLASS, ES_MULTILINE | ES_WANTRETURN | WS_BORDER | WS_TABSTOP, 10, 75, 100, 40),
        ComboBox(kCombo, 120, 10, 80, 60, CBS_DROPDOWN),
        AutoCheckBox("Флажок", kCheck, 120, 30, 80, 10),
        AutoRadioButton("А", kRadioA, 120, 45, 40, 10, WS_GROUP),
        AutoRadioButton("Б", kRadioB, 120, 57, 40, 10),
        AutoRadioButton("В", kRadioC, 120, 69, 40, 10, WS_GROUP),
        EditText(kBuddy, 120, 85, 50, 14, ES_NUMBER),
        Control("", kSpin, UPDOWN_CLASS, UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, 170, 85,
                10, 14),
        Control("", kTab, WC_TABCONTROL, WS_TABSTOP, 210, 10, 80, 40),
        Control("", kTree, WC_TREEVIEW,
                TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 210,
                55, 80, 100),
        EditText(kNumber, 10, 120, 50, 14),
        DefPushButton("OK", IDOK, 180, 180, 50, 14),
        PushButton("Отмена", IDCANCEL, 240, 180, 50, 14),
    };
    mfc::RegisterDialog(form);

    mfc::DialogTemplate page;
    page.id = kPageDialog;
    page.cx = 150;
    page.cy = 80;
    page.style = DS_CONTROL | WS_CHILD | WS_VISIBLE;
    page.controls = {
        EditText(kPageEdit, 5, 5, 100, 14),
        PushButton("Кнопка", kPageButton, 5, 25, 50, 14),
    };
    mfc::RegisterDialog(page);

    mfc::DialogTemplate host;
    host.id = kHostDialog;
    host.caption = "Хозяин";
    host.cx = 200;
    host.cy = 120;
    host.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    // The tab has the same 200 by 120 dialog units as the host, so it fills the whole client area.
    host.controls = {Control("", kHostTab, WC_TABCONTROL, 0, 0, 0, 200, 120)};
    mfc::RegisterDialog(host);

    mfc::DialogTemplate ask;
    ask.id = kAskDialog;
    ask.caption = "Имя";
    ask.cx = 150;
    ask.cy = 60;
    ask.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // The default button, which Enter triggers, is Cancel and not OK, so accepting takes a
    // deliberate press of OK.
    ask.controls = {
        LText("Введите новое имя", IDC_STATIC, 5, 5, 140, 8),
        EditText(kAskEdit, 5, 16, 140, 14),
        PushButton("OK", IDOK, 40, 40, 50, 14),
        DefPushButton("Cancel", IDCANCEL, 95, 40, 50, 14),
    };
    mfc::RegisterDialog(ask);

    mfc::DialogTemplate broken;
    broken.id = kBrokenDialog;
    broken.cx = 50;
    broken.cy = 50;
    broken.style = WS_POPUP;
    broken.controls = {Control("", 1, "NoSuchClass", 0, 0, 0, 10, 10)};
    mfc::RegisterDialog(broken);
}

// Notification codes differ between control kinds, so the code alone names them. Command codes
// overlap: 1 is CBN_SELCHANGE from a combo box but also marks an accelerator, so the sender's
// class has to be looked up first.
std::string EventName(UINT code, HWND from, bool notify)
{
    static const std::map<UINT, const char*> kNotify = {
        {TVN_SELCHANGING, "TVN_SELCHANGING"},
        {TVN_SELCHANGED, "TVN_SELCHANGED"},
        {TVN_ITEMEXPANDING, "TVN_ITEMEXPANDING"},
        {TVN_ITEMEXPANDED, "TVN_ITEMEXPANDED"},
        {TVN_BEGINDRAG, "TVN_BEGINDRAG"},
        {TVN_DELETEITEM, "TVN_DELETEITEM"},
        {TVN_KEYDOWN, "TVN_KEYDOWN"},
        {TCN_SELCHANGING, "TCN_SELCHANGING"},
        {TCN_SELCHANGE, "TCN_SELCHANGE"},
        {UDN_DELTAPOS, "UDN_DELTAPOS"},
        {NM_RCLICK, "NM_RCLICK"},
        {NM_DBLCLK, "NM_DBLCLK"},
    };
    if (notify)
    {
        auto it = kNotify.find(code);
        // Notification codes are negative numbers held in a UINT. The cast prints NM_CUSTOMDRAW as
        // "NOTIFY -12" and not as 4294967284.
        return it == kNotify.end() ? "NOTIFY " + std::to_string(static_cast<int>(code)) : it->second;
    }
    CWnd* w = CWnd::FromHandle(from);
    mfc::WindowClass cls = w ? w->BindsTo() : mfc::WindowClass::kNone;
    if (cls == mfc::WindowClass::kEdit || cls == mfc::WindowClass::kRichEdit)
    {
        switch (code)
        {
        case EN_CHANGE:
            return "EN_CHANGE";
        case EN_UPDATE:
            return "EN_UPDATE";
        case EN_SETFOCUS:
            return "EN_SETFOCUS";
        case EN_KILLFOCUS:
            return "EN_KILLFOCUS";
        case EN_MAXTEXT:
            return "EN_MAXTEXT";
        }
    }
    if (cls == mfc::WindowClass::kComboBox)
    {
        switch (code)
        {
        case CBN_SELCHANGE:
            return "CBN_SELCHANGE";
        case CBN_EDITCHANGE:
            return "CBN_EDITCHANGE";
        case CBN_EDITUPDATE:
            return "CBN_EDITUPDATE";
        case CBN_SETFOCUS:
            return "CBN_SETFOCUS";
        case CBN_KILLFOCUS:
            return "CBN_KILLFOCUS";
        }
    }
    // BN_CLICKED is 0, and so is the code of a menu command. A known sending window tells the two
    // apart.
    if (code == BN_CLICKED)
        return w ? "BN_CLICKED" : "COMMAND";
    return "CODE " + std::to_string(code);
}

// Take empties the event list alone; sizes, sysCommands and the counters keep whatever creation
// put there.
Form::Form()
{
    EXPECT_TRUE(dlg.Create(kFormDialog));
    dlg.ShowWindow(SW_SHOW);
    dlg.Take();
}

BOOL RecordingDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Recorded before the hook and the base class run, so events that either of them raises are
    // listed after this one.
    events.push_back(EventName(HIWORD(wParam), reinterpret_cast<HWND>(lParam), false) + " " +
                     std::to_string(LOWORD(wParam)));
    if (onCommand)
        onCommand(LOWORD(wParam), HIWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
}

BOOL RecordingDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
    events.push_back(EventName(hdr->code, hdr->hwndFrom, true) + " " + std::to_string(hdr->idFrom));
    if (onNotify)
        onNotify(hdr);
    // Looked up after the hook, so a hook can still choose the answer to the notification it is
    // handling. An entry ends the handling here, even when its value is FALSE.
    auto it = results.find(hdr->code);
    if (it != results.end())
    {
        *result = it->second;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

// The call is counted even when closeOnOk is false; the dialog then stays open because the base
// class is not reached.
void RecordingDialog::OnOK()
{
    ++okCount;
    if (closeOnOk)
        CDialog::OnOK();
}

void RecordingDialog::OnCancel()
{
    ++cancelCount;
    if (closeOnCancel)
        CDialog::OnCancel();
}

void RecordingDialog::OnSize(UINT type, int cx, int cy)
{
    // Only the first size message decides this: 1 if the edit already exists, 0 if not, -1 if
    // m_hWnd is not set yet.
    if (sizes.empty())
        controlsAtFirstSize = static_cast<int>(m_hWnd ? GetDlgItem(kEdit) != nullptr : -1);
    sizes.push_back({type, CSize(cx, cy)});
    CDialog::OnSize(type, cx, cy);
}

void RecordingDialog::OnSysCommand(UINT id, LPARAM lParam)
{
    sysCommands.push_back(id);
    CDialog::OnSysCommand(id, lParam);
}

void RecordingDialog::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // The base class goes first so that the test's minimum overrides whatever it sets.
    CDialog::OnGetMinMaxInfo(info);
    if (minTrack.cx > 0)
        info->ptMinTrackSize = {minTrack.cx, minTrack.cy};
}

namespace {
std::vector<std::string>& Reports()
{
    static std::vector<std::string> reports;
    return reports;
}
void Record(const char* message) { Reports().push_back(message); }
}  // namespace

// The previous handler is kept and put back by the destructor, so recorders must end in the
// reverse order of their making.
MisuseRecorder::MisuseRecorder() : m_previous(mfc::SetMisuseHandler(Record)) { Reports().clear(); }
MisuseRecorder::~MisuseRecorder() { mfc::SetMisuseHandler(m_previous); }
const std::vector<std::string>& MisuseRecorder::reports() const { return Reports(); }

}  // namespace mfctest
