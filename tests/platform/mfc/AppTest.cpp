// The application object, its start, its command table, and the painting
// of a minimised dialog.
#include "MfcTest.h"

using namespace mfctest;

namespace {

// Runs one modal dialog as the whole life of the application and logs each stage, so that a test
// can check their order.
class App : public CWinApp
{
public:
    std::vector<std::string> log;
    int exitCode = 0;
    BOOL InitInstance() override
    {
        CWinApp::InitInstance();
        log.push_back("init");
        RecordingDialog main(kFormDialog);
        // The main window is a local object, so the pointer is set only while it exists and
        // cleared before it goes out of scope.
        m_pMainWnd = &main;
        log.push_back("modal " + std::to_string(main.DoModal()));
        m_pMainWnd = nullptr;
        // FALSE means there is no message loop to run: the work was done in the modal dialog, and
        // AfxWinMain goes on to ExitInstance, whose return value becomes the exit code.
        return FALSE;
    }
    int ExitInstance() override
    {
        log.push_back("exit");
        return exitCode;
    }
};

class WinAppTest : public FacadeTest
{
};

// Paints its icon while minimised, as the editor's main dialog does.
class IconDialog : public RecordingDialog
{
public:
    HICON icon = nullptr;
    void OnPaint() override
    {
        if (!IsIconic())
        {
            RecordingDialog::OnPaint();
            return;
        }
        CPaintDC dc(this);
        // The background has to be erased before the icon is drawn over it; the paint record keeps
        // the two steps in this order.
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        CRect rect;
        GetClientRect(&rect);
        int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
        // The + 1 rounds an odd remainder up: a client 35 wide with a 32 wide icon gives (35 - 32
        // + 1) / 2 = 2.
        dc.DrawIcon((rect.Width() - cx + 1) / 2, (rect.Height() - cy + 1) / 2, icon);
    }
};

}  // namespace

TEST_F(WinAppTest, AfxWinMainRunsInitInstanceThenEndsWithExitInstancesCode)
{
    App app;
    app.exitCode = 3;
    mfc::ScriptedResponder user;
    // The script is registered first and runs inside DoModal, while InitInstance is still on the
    // stack. The answer to the message box is likewise queued before the box opens.
    user.OnModal(kFormDialog, [&](CDialog& dlg) {
        EXPECT_EQ(AfxGetMainWnd(), &dlg);
        // The application's own boxes are owned by its main window and carry its name.
        user.AnswerMessageBox(IDOK);
        AfxMessageBox("Готово");
        mfc::user::Click(*dlg.GetDlgItem(IDOK));
    });
    char arg0[] = "/opt/editor/Parlavex.exe";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(AfxWinMain(1, argv), 3);
    // DoModal returned IDOK, which is 1, hence "modal 1".
    EXPECT_EQ(app.log, (std::vector<std::string>{"init", "modal 1", "exit"}));
    // The name comes from argv[0] without its directory and extension.
    EXPECT_STREQ(app.m_pszAppName, "Parlavex");
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    EXPECT_EQ(user.messageBoxes()[0].caption, "Parlavex");
    EXPECT_NE(user.messageBoxes()[0].owner, nullptr);
    EXPECT_TRUE(user.faults().empty());
}

TEST_F(WinAppTest, CommandsNoWindowHandlesGoToTheApplicationsTable)
{
    CWinApp app("Редактор");
    mfc::ScriptedResponder user;
    user.AnswerMessageBox(IDOK);
    Form form;
    // The form leaves ID_HELP unhandled, so the command ends at the application, whose box carries
    // the name given to its constructor.
    form.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    EXPECT_EQ(user.messageBoxes()[0].caption, "Редактор");
    // Control notifications are not commands: they stay with the window.
    form.dlg.SendMessage(WM_COMMAND, MAKEWPARAM(ID_HELP, EN_CHANGE), 0);
    EXPECT_EQ(user.messageBoxes().size(), 1u);
}

TEST_F(WinAppTest, AMinimisedDialogPaintsItsIconCentred)
{
    ASSERT_TRUE(mfc::RegisterIcon({138, {{'#', 0xFF0000FF}}, std::vector<std::string>(16, std::string(16, '#'))}));
    IconDialog dlg;
    dlg.icon = mfc::FindIcon(138);
    ASSERT_TRUE(dlg.Create(kFormDialog));
    dlg.ShowWindow(SW_SHOW);
    dlg.SetIcon(dlg.icon, TRUE);
    dlg.SetIcon(dlg.icon, FALSE);
    EXPECT_EQ(dlg.GetIcon(TRUE), dlg.icon);

    mfc::user::Paint(dlg);
    // Restored, OnPaint takes the base class path and records nothing, so the two operations
    // checked below come from the minimised paint alone.
    EXPECT_TRUE(mfc::GetPaintRecord(dlg.m_hWnd).empty());
    mfc::user::SysCommand(dlg, SC_MINIMIZE);
    mfc::user::Paint(dlg);
    const auto& ops = mfc::GetPaintRecord(dlg.m_hWnd);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, mfc::PaintOp::kEraseIconBackground);
    EXPECT_EQ(ops[1].kind, mfc::PaintOp::kDrawIcon);
    // A minimised window has an empty client area: the icon sits at
    // ((0 - 32 + 1) / 2, (0 - 32 + 1) / 2).
    EXPECT_EQ(ops[1].x, -15);
    EXPECT_EQ(ops[1].y, -15);
    EXPECT_EQ(ops[1].icon, dlg.icon);
}
