// The editor on Qt's offscreen platform, driven through its widgets: the
// reply tab opens a copy of the sample replies file, a reply's text and
// both scripts are retyped and applied, the file is saved under a new name
// and the editor is left by its Exit button. The new file is the old one
// with exactly that reply changed, and it loads back with the edit.
#include "DlgCommon.h"
#include "DlgConversations.h"
#include "EditorApp.h"
#include "EditorResources.h"
#include "QtSession.h"

#include "mfc/ScriptedResponder.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string Sample(const std::string& name)
{
    return std::string(PV_TEST_DATA) + "/../../sample/data/" + name;
}

QString U(const char16_t* text)
{
    return QString::fromUtf16(text);
}

class ReplyScreen
{
public:
    explicit ReplyScreen(CDlgConversations& page) : m_page(page) {}

    QWidget* Widget(int id) { return QtSession().WidgetOf(m_page.GetDlgItem(id)->m_hWnd); }
    void Click(int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(Widget(id));
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clicks into the field, selects everything and types the new text
    // character by character, line breaks as the Enter key.
    void Retype(int id, const QString& text)
    {
        QWidget* field = Widget(id);
        ASSERT_NE(field, nullptr) << id;
        QTest::mouseClick(field, Qt::LeftButton);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : field;
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Delete);
        for (QChar c : text)
        {
            if (c == '\n')
            {
                QTest::keyClick(target, Qt::Key_Return);
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    }
    void SelectReply(const QString& text) { ClickTreeItem(m_page.GetTree().m_hWnd, text); }

private:
    CDlgConversations& m_page;
};

TEST(ReplyPageEndToEnd, AnAppliedEditIsSavedUnderANewNameAndNothingElseChanges)
{
    test::TempDir dir;
    const std::string opened = dir.file("dialogs.xml");
    const std::string saved = dir.file("dialogs_edited.xml");
    std::filesystem::copy_file(Sample("dialogs.xml"), opened);
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());

    mfc::ClearResources();
    RegisterEditorResources();
    mfc::ScriptedResponder user;
    user.ChooseFile(opened.c_str());
    user.ChooseFile(saved.c_str());
    bool closed = false;
    std::string fileField;
    user.OnModal(IDD_DLGCOMMON, [&](CDialog& d) {
        auto& main = static_cast<CDlgCommon&>(d);
        auto& page = static_cast<CDlgConversations&>(main.GetReplyPage());
        ASSERT_TRUE(page.IsWindowVisible());
        ReplyScreen screen(page);

        screen.Click(IDC_OPEN);
        screen.SelectReply(U(u"Подлатай броню, будь другом."));
        screen.Retype(IDC_TEXT, U(u"Подлатай броню и смени колесо."));
        screen.Retype(IDC_CONDITION, U(u"GetPlayerMoney() >= 200"));
        // Two statements on two lines, with a double-quoted string: the
        // file keeps scripts on one line with single quotes.
        screen.Retype(IDC_RESULT, U(u"AddPlayerMoney(-200);\nLOG(\"ремонт заказан\")"));
        screen.Click(IDC_APPLY);
        screen.Click(IDC_SAVE_AS);
        CString name;
        page.GetDlgItem(IDC_FILE_NAME)->GetWindowText(name);
        fileField = name.GetString();
        screen.Click(IDC_EXIT);
        closed = !d.IsModalLoopRunning();
    });
    {
        // The program opens its log once; a second run in this process
        // (another end-to-end test) finds it open, which the kernel reports.
        test::AssertRecorder asserts;
        theApp.InitInstance();
        for (const std::string& e : asserts.expressions())
            EXPECT_EQ(e, "m_Log == 0");
    }
    std::filesystem::current_path(home);

    for (const std::string& fault : user.faults())
        ADD_FAILURE() << fault;
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_TRUE(closed);
    // A save as keeps the file that was opened as the current one.
    EXPECT_EQ(fileField, opened);
    EXPECT_EQ(test::ReadFile(opened), test::ReadFile(Sample("dialogs.xml")));

    std::string expected = test::ReadFile(Sample("dialogs.xml"));
    ReplaceOnce(expected,
                "\t\tname=\"mech_repair\"\n"
                "\t\ttext=\"Подлатай броню, будь другом.\"\n"
                "\t\trole=\"PLAYER\"\n"
                "\t\tscriptCondition=\"GetPlayerMoney() >= 150\"\n",
                "\t\tname=\"mech_repair\"\n"
                "\t\ttext=\"Подлатай броню и смени колесо.\"\n"
                "\t\trole=\"PLAYER\"\n"
                "\t\tscriptCondition=\"GetPlayerMoney() >= 200\"\n"
                "\t\tscriptResult=\"AddPlayerMoney(-200); LOG('ремонт заказан')\"\n");
    EXPECT_EQ(test::ReadFile(saved), expected);

    PvRepliesManager back;
    ASSERT_TRUE(back.LoadFromXmlFile(saved.c_str()));
    EXPECT_FALSE(back.LoadedWithErrors());
    PvReply* reply = back.FindReply("mech_repair");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->GetText(), "Подлатай броню и смени колесо.");
    EXPECT_EQ(reply->GetScriptCondition(), "GetPlayerMoney() >= 200");
    EXPECT_EQ(reply->GetScriptResult(), "AddPlayerMoney(-200);\r\nLOG(\"ремонт заказан\")");
    EXPECT_EQ(reply->GetRole(), PLAYER);
}

}  // namespace
