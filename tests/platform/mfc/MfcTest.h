#pragma once
// Shared pieces of the facade tests: a dialog that records every command and
// notification it receives, the test templates, and a recorder of misuse.
#include "mfc/ScriptedResponder.h"
#include "mfc/mfc.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mfctest {

// Template ids and control ids of the test form.
enum : UINT
{
    kFormDialog = 900,     // popup, caption, resizable; all control kinds
    kPageDialog = 901,     // child page (DS_CONTROL) with an edit and a button
    kHostDialog = 902,     // popup holding a tab control 1301
    kAskDialog = 903,      // small modal dialog: edit 1205, OK, Cancel (default)
    kBrokenDialog = 904,   // a control of an unknown class
};

enum : int
{
    kEdit = 1001,
    kMultiEdit = 1002,
    kRich = 1003,
    kCombo = 1004,
    kCheck = 1005,
    kRadioA = 1006,
    kRadioB = 1007,
    kRadioC = 1008,
    kBuddy = 1009,
    kSpin = 1010,
    kTab = 1011,
    kTree = 1012,
    kNumber = 1013,
    kPageEdit = 1101,
    kPageButton = 1102,
    kHostTab = 1301,
    kAskEdit = 1205,
};

// Registers the templates above (after clearing the resource tables).
void RegisterTestTemplates();

// "EN_CHANGE 1001", "TVN_SELCHANGING 1012", "BN_CLICKED 1" ...
std::string EventName(UINT code, HWND from, bool notify);

class RecordingDialog : public CDialog
{
public:
    explicit RecordingDialog(UINT templateId = kFormDialog, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

    std::vector<std::string> events;
    // Results to answer per notification code (refusals).
    std::map<UINT, LRESULT> results;
    // Run on each notification (before the result is set) and each command.
    std::function<void(NMHDR*)> onNotify;
    std::function<void(UINT id, UINT code)> onCommand;
    int okCount = 0;
    int cancelCount = 0;
    bool closeOnOk = true;
    bool closeOnCancel = true;
    std::vector<std::pair<UINT, CSize>> sizes;  // WM_SIZE kinds and sizes
    std::vector<UINT> sysCommands;
    int controlsAtFirstSize = -1;
    MINMAXINFO* lastMinMax = nullptr;
    CSize minTrack = CSize(0, 0);  // set when non-zero

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override;
    void OnCancel() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;

    template <class T>
    T& Item(int id)
    {
        CWnd* w = GetDlgItem(id);
        EXPECT_NE(w, nullptr) << "no control " << id;
        return *static_cast<T*>(w);
    }
    // Events since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
};

// Collects misuse reports while it lives.
class MisuseRecorder
{
public:
    MisuseRecorder();
    ~MisuseRecorder();
    const std::vector<std::string>& reports() const;

private:
    mfc::MisuseHandler m_previous;
};

// The test form, created modeless and shown, with the events of its
// creation taken away.
struct Form
{
    Form();
    RecordingDialog dlg;
};

// A test with the test templates registered and no display.
class FacadeTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterTestTemplates(); }
};

}  // namespace mfctest
