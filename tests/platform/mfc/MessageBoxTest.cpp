// Message boxes of every kind go to the responder, modally, in order.
#include "MfcTest.h"

using namespace mfctest;

namespace {

// Asks questions through CWnd::MessageBox, the global function and AfxMessageBox, and checks that
// a scripted responder answers them and keeps owner, text, caption and style. Answers form a
// queue, and a box takes the next one in the order of asking. A box without a usable answer
// returns its default button and adds a fault, so an empty fault list shows that script and
// questions matched.
class MessageBoxes : public FacadeTest
{
};

// A page whose handler asks a question and acts on the answer, the way the
// editor's pages ask before losing changes.
class AskingPage : public RecordingDialog
{
public:
    std::vector<std::string> outcome;
    void Ask()
    {
        int answer = MessageBox("Дерево реплик было изменено. Сохранить изменения?", "Сохранить",
                                MB_YESNOCANCEL | MB_ICONQUESTION);
        // Anything but Yes or No, such as Cancel, ends as "stay".
        outcome.push_back(answer == IDYES ? "save" : answer == IDNO ? "drop" : "stay");
    }

protected:
    const mfc::MessageMap* GetMessageMap() const override
    {
        // OK is routed to Ask, so a click on that button raises the question.
        static const mfc::MessageMap map(RecordingDialog::GetMessageMap(), {
                                                                               mfc::Clicked(IDOK, &AskingPage::Ask),
                                                                           });
        return &map;
    }
};

}  // namespace

TEST_F(MessageBoxes, EveryRouteReachesTheResponderWithItsOwnerTextCaptionAndStyle)
{
    mfc::ScriptedResponder user;
    Form form;
    user.AnswerMessageBox(IDOK);
    user.AnswerMessageBox(IDYES);
    user.AnswerMessageBox(IDNO);
    EXPECT_EQ(form.dlg.MessageBox("Невозможно создать реплику с пустым именем", "Ошибка", MB_OK | MB_ICONERROR),
              IDOK);
    EXPECT_EQ(MessageBox(nullptr, "Файл с именем a.xml\nуже существует. Перезаписать его?", "Сохранение",
                         MB_YESNO | MB_ICONQUESTION),
              IDYES);
    EXPECT_EQ(MessageBoxA(form.dlg.m_hWnd, "Вопрос", nullptr, MB_YESNO), IDNO);

    const auto& boxes = user.messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].owner, form.dlg.m_hWnd);
    EXPECT_EQ(boxes[0].text, "Невозможно создать реплику с пустым именем");
    EXPECT_EQ(boxes[0].caption, "Ошибка");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(boxes[1].owner, nullptr);
    EXPECT_EQ(boxes[1].text, "Файл с именем a.xml\nуже существует. Перезаписать его?");
    // The null caption passed above is recorded as an empty string.
    EXPECT_EQ(boxes[2].caption, "");
    EXPECT_TRUE(user.faults().empty());
}

TEST_F(MessageBoxes, YesNoAndCancelDecideWhatTheHandlerDoes)
{
    mfc::ScriptedResponder user;
    AskingPage page;
    ASSERT_TRUE(page.Create(kFormDialog));
    page.ShowWindow(SW_SHOW);
    page.closeOnOk = false;
    for (int answer : {IDYES, IDNO, IDCANCEL})
        user.AnswerMessageBox(answer);
    // Each click asks once and uses up one queued answer, so the three outcomes follow the order
    // of the queue.
    for (int i = 0; i < 3; ++i)
        mfc::user::Click(*page.GetDlgItem(IDOK));
    EXPECT_EQ(page.outcome, (std::vector<std::string>{"save", "drop", "stay"}));
    EXPECT_TRUE(user.faults().empty());
}

TEST_F(MessageBoxes, ABoxInsideAModalDialogIsAnsweredInOrder)
{
    mfc::ScriptedResponder user;
    std::vector<int> answers;
    // Runs inside DoModal and writes to answers by reference, so answers has to outlive that call.
    // EndDialog supplies the IDOK that DoModal returns.
    user.OnModal(kAskDialog, [&](CDialog& dlg) {
        answers.push_back(dlg.MessageBox("Первый", "Вопрос", MB_OKCANCEL));
        answers.push_back(dlg.MessageBox("Второй", "Вопрос", MB_OKCANCEL));
        dlg.EndDialog(IDOK);
    });
    // Cancel first and OK second: swapped answers would show in the result.
    user.AnswerMessageBox(IDCANCEL);
    user.AnswerMessageBox(IDOK);
    CDialog dlg(kAskDialog);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(answers, (std::vector<int>{IDCANCEL, IDOK}));
    ASSERT_EQ(user.messageBoxes().size(), 2u);
    EXPECT_EQ(user.messageBoxes()[1].text, "Второй");
}

TEST_F(MessageBoxes, UnscriptedOrImpossibleAnswersAreFaultsAnsweredWithTheDefaultButton)
{
    mfc::ScriptedResponder user;
    // Cancel is the default button of this question.
    EXPECT_EQ(AfxMessageBox("Реплика будет удалена. Продолжить?", MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2),
              IDCANCEL);
    user.AnswerMessageBox(IDYES);  // no Yes on an OK box
    // With no style given the box has a lone OK button, so the queued Yes falls back to IDOK.
    EXPECT_EQ(AfxMessageBox("Готово"), IDOK);
    user.AnswerMessageBox(IDNO);  // never asked
    // One for the unscripted question, one for Yes on the OK box, one for the No left in the
    // queue.
    EXPECT_EQ(user.faults().size(), 3u);
}

TEST_F(MessageBoxes, TheResponderBeforeComesBackAfterAScriptedOne)
{
    mfc::ScriptedResponder outer;
    {
        // Takes over from outer until the block ends, when its destruction hands the role back;
        // nested responders must therefore end in reverse order of creation.
        mfc::ScriptedResponder inner;
        inner.AnswerMessageBox(IDNO);
        EXPECT_EQ(MessageBoxA(nullptr, "внутри", "", MB_YESNO), IDNO);
        EXPECT_EQ(inner.messageBoxes().size(), 1u);
    }
    outer.AnswerMessageBox(IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "снаружи", "", MB_YESNO), IDYES);
    // The box answered by inner is not in this list.
    ASSERT_EQ(outer.messageBoxes().size(), 1u);
    EXPECT_EQ(outer.messageBoxes()[0].text, "снаружи");
}
