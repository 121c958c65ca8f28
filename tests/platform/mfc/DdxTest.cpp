// Data exchange: values into the controls and back, and a failing exchange.
#include "MfcTest.h"

using namespace mfctest;

namespace {

class Exchange : public RecordingDialog
{
public:
    CString m_text = "Реплика";
    CString m_multi = "строка 1\r\nстрока 2";
    int m_number = 42;
    int m_check = BST_CHECKED;
    int m_radio = 1;  // A, B: the group starting at kRadioA

    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, kEdit, m_text);
        DDX_Text(dx, kMultiEdit, m_multi);
        DDX_Text(dx, kNumber, m_number);
        DDX_Check(dx, kCheck, m_check);
        DDX_Radio(dx, kRadioA, m_radio);
    }
};

class Ddx : public FacadeTest
{
};

CString Text(CWnd& dlg, int id)
{
    CString text;
    dlg.GetDlgItem(id)->GetWindowText(text);
    return text;
}

}  // namespace

TEST_F(Ddx, ValuesGoIntoTheControlsAndComeBack)
{
    Exchange dlg;
    ASSERT_TRUE(dlg.Create(kFormDialog));  // OnInitDialog runs UpdateData(FALSE)
    EXPECT_EQ(Text(dlg, kEdit), "Реплика");
    EXPECT_EQ(Text(dlg, kMultiEdit), "строка 1\r\nстрока 2");
    EXPECT_EQ(Text(dlg, kNumber), "42");
    EXPECT_EQ(dlg.IsDlgButtonChecked(kCheck), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(dlg.GetCheckedRadioButton(kRadioA, kRadioC), kRadioB);

    dlg.GetDlgItem(kEdit)->SetWindowText("Новое");
    dlg.GetDlgItem(kNumber)->SetWindowText(" -17 ");
    dlg.CheckDlgButton(kCheck, BST_UNCHECKED);
    dlg.CheckRadioButton(kRadioA, kRadioB, kRadioA);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_text, "Новое");
    EXPECT_EQ(dlg.m_multi, "строка 1\r\nстрока 2");
    EXPECT_EQ(dlg.m_number, -17);
    EXPECT_EQ(dlg.m_check, BST_UNCHECKED);
    EXPECT_EQ(dlg.m_radio, 0);

    // No button of the group checked reads as -1; C is a group of its own.
    dlg.CheckRadioButton(kRadioA, kRadioB, 0);
    dlg.Item<CButton>(kRadioC).SetCheck(BST_CHECKED);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_radio, -1);
}

TEST_F(Ddx, ANumberThatIsNoNumberFailsTheExchangeAtItsControl)
{
    mfc::ScriptedResponder user;
    Exchange dlg;
    ASSERT_TRUE(dlg.Create(kFormDialog));
    dlg.ShowWindow(SW_SHOW);
    for (const char* bad : {"12abc", "", "99999999999"})
    {
        SCOPED_TRACE(bad);
        dlg.m_check = 7;
        dlg.GetDlgItem(kNumber)->SetWindowText(bad);
        user.AnswerMessageBox(IDOK);
        EXPECT_FALSE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.m_number, 42);  // kept
        EXPECT_EQ(dlg.m_check, 7);    // the exchange stopped at the bad field
        EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(kNumber));
        int s, e;
        dlg.Item<CEdit>(kNumber).GetSel(s, e);
        EXPECT_EQ(e - s, static_cast<int>(strlen(bad)));
    }
    ASSERT_EQ(user.messageBoxes().size(), 3u);
    EXPECT_EQ(user.messageBoxes()[0].text, "Введите целое число.");
    // OnOK does not close on a failed exchange.
    user.AnswerMessageBox(IDOK);
    mfc::user::Click(*dlg.GetDlgItem(IDOK));
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_TRUE(user.faults().empty());
}
