// The editor on Qt's offscreen platform, driven through its widgets: the
// quest tab opens copies of the sample quests and quest-information files,
// a quest's parameters, its journal text and a map marker are edited, both
// files are saved and the editor is left by its Exit button. The files then
// hold exactly those edits and nothing else changed.
#include "DlgCommon.h"
#include "DlgQuests.h"
#include "EditorApp.h"
#include "EditorResources.h"

#include "mfc/ScriptedResponder.h"
#include "QtSession.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// The tests only copy and read these shipped files. The expected results are built from them, so a
// test that wrote here would spoil its own reference.
std::string Sample(const std::string& name)
{
    return std::string(PV_TEST_DATA) + "/../../sample/data/" + name;
}

QString U(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The widgets of the editor as the user sees them.
class Screen
{
public:
    explicit Screen(CDlgQuests& page) : m_page(page) {}

    // A control id leads to the page's control and its window handle, and that handle to the Qt
    // widget behind it. The id must exist on the page, because the result of GetDlgItem is
    // dereferenced unchecked.
    QWidget* Widget(int id) { return QtSession().WidgetOf(m_page.GetDlgItem(id)->m_hWnd); }
    // An ASSERT in this helper leaves only the helper. The calling test goes on, so a wrong id
    // shows up as a recorded failure and then as missing edits in the saved file.
    void Click(int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(Widget(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clicks into the field, selects everything and types the new text, as
    // a keyboard sends it.
    void Retype(int id, const QString& text)
    {
        QWidget* field = Widget(id);
        ASSERT_NE(field, nullptr) << id;
        QTest::mouseClick(field, Qt::LeftButton);
        // The click may hand the focus to a child, such as the line edit inside an editable combo
        // box, and the keys must go to whatever has it. The field itself is used only when nothing
        // has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : field;
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Delete);
        // Each character travels as the text of a hand-built key event with an unknown key code,
        // so Cyrillic letters need no key of their own.
        for (QChar c : text)
        {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    }
    // The item is looked up by its exact text, and a text that is not in the list fails here
    // instead of clearing the selection with index -1.
    void Pick(int id, const QString& text)
    {
        auto* combo = qobject_cast<QComboBox*>(Widget(id));
        ASSERT_NE(combo, nullptr) << id;
        int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        // What the drop-down list does when the user chooses the item.
        combo->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, so setCurrentIndex alone would
        // not reach code that listens for it.
        emit combo->activated(index);
    }
    void SelectQuest(const QString& name) { ClickTreeItem(m_page.GetTree().m_hWnd, name); }

private:
    CDlgQuests& m_page;
};

TEST(QuestPageEndToEnd, EditsAreSavedToBothFilesAndNothingElseChanges)
{
    test::TempDir dir;
    std::filesystem::copy_file(Sample("quests.xml"), dir.file("quests.xml"));
    std::filesystem::copy_file(Sample("questinfo.xml"), dir.file("questinfo.xml"));
    // During the run the current folder is the temporary one, so files named by a relative path
    // land there. The old folder is restored before dir goes out of scope.
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());

    // Registrations made by an earlier test in the same process are dropped before the editor adds
    // its own.
    mfc::ClearResources();
    RegisterEditorResources();
    mfc::ScriptedResponder user;
    // Prompts are answered in the order they are queued, so the quests file must come before the
    // information file.
    user.ChooseFile(dir.file("quests.xml").c_str());
    user.ChooseFile(dir.file("questinfo.xml").c_str());
    bool closed = false;
    // The handler has to be registered before InitInstance, since it runs while the main dialog is
    // modal. An ASSERT that fails inside it leaves only the handler, and closed then stays false.
    user.OnModal(IDD_DLGCOMMON, [&](CDialog& d) {
        auto& main = static_cast<CDlgCommon&>(d);
        QTabBar* tabs = QtSession().WidgetOf(main.GetTab().m_hWnd)->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(CDlgCommon::kQuestTab).center());
        auto& page = static_cast<CDlgQuests&>(main.GetQuestPage());
        ASSERT_TRUE(page.IsWindowVisible());
        Screen screen(page);

        // This click opens both files and uses up the two queued names.
        screen.Click(1000);
        screen.SelectQuest("carburetor");
        screen.Pick(1235, "true");
        screen.Retype(1222, U(u"LOG('Гайка ждёт новый карбюратор')"));
        screen.Retype(1226, U(u"Найти карбюратор для Гайки на Сухом озере."));
        screen.Pick(1256, "south_fort");
        screen.Click(1277);
        // The three numbers come back from the file with three decimals each, as 10.000 20.500
        // -30.000.
        screen.Retype(1257, "10 20.5 -30");
        screen.Click(1276);
        // Saving before Exit leaves no pending change, which is why the test expects no message
        // box at all.
        screen.Click(1001);
        screen.Click(1275);
        // Exit must already have ended the modal loop by the time its click returns.
        closed = !d.IsModalLoopRunning();
    });
    theApp.InitInstance();
    std::filesystem::current_path(home);

    for (const std::string& fault : user.faults())
        ADD_FAILURE() << fault;
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_TRUE(closed);

    // The expected text is the shipped file with the edits replaced in it. Comparing whole files
    // therefore also catches changed whitespace, attribute order or encoding.
    std::string quests = test::ReadFile(Sample("quests.xml"));
    // The name is part of the search text so that the replacement hits this quest's Automatic and
    // not another one's.
    ReplaceOnce(quests, "Name=\"carburetor\"\n\t\tAutomatic=\"0\"", "Name=\"carburetor\"\n\t\tAutomatic=\"1\"");
    ReplaceOnce(quests, "OnTake=\"LOG('Гайка ждёт карбюратор')\"", "OnTake=\"LOG('Гайка ждёт новый карбюратор')\"");
    EXPECT_EQ(test::ReadFile(dir.file("quests.xml")), quests);

    std::string info = test::ReadFile(Sample("questinfo.xml"));
    ReplaceOnce(info, "briefDiz=\"Найти карбюратор для Гайки.\"",
                "briefDiz=\"Найти карбюратор для Гайки на Сухом озере.\"");
    // The line before the Map element ties the search to this quest's marker. The element had no
    // coordinate before, so the edit adds an attribute and does not change one.
    ReplaceOnce(info, "\"wrecked_tractor_01\" />\n\n\t\t<Map\n\t\t\tname=\"south_fort\" />",
                "\"wrecked_tractor_01\" />\n\n\t\t<Map\n\t\t\tname=\"south_fort\"\n\t\t\tcoordinate=\"10.000 20.500 "
                "-30.000\" />");
    EXPECT_EQ(test::ReadFile(dir.file("questinfo.xml")), info);

    // And the model reads them back with the edits.
    PvQuestInfoManager reread;
    ASSERT_TRUE(reread.LoadFromFile(dir.file("questinfo.xml").c_str()));
    const CVector* marker = reread.FindQuestInfo("carburetor")->GetMapCoordinate("south_fort");
    ASSERT_TRUE(marker);
    // y is the middle one of the three numbers typed.
    EXPECT_FLOAT_EQ(marker->y, 20.5f);
}

// A time limit typed as a duration, a Save as to new names and a Save after
// it: the new files hold every edit, the loaded ones keep their bytes.
TEST(QuestPageEndToEnd, SaveAfterSaveAsWritesTheNewFiles)
{
    test::TempDir dir;
    std::filesystem::copy_file(Sample("quests.xml"), dir.file("quests.xml"));
    std::filesystem::copy_file(Sample("questinfo.xml"), dir.file("questinfo.xml"));
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());

    mfc::ClearResources();
    RegisterEditorResources();
    mfc::ScriptedResponder user;
    user.ChooseFile(dir.file("quests.xml").c_str());
    user.ChooseFile(dir.file("questinfo.xml").c_str());
    // The last two names answer the Save as prompts. The Save that follows gets none, because it
    // has to reuse these names.
    user.ChooseFile(dir.file("quests2.xml").c_str());
    user.ChooseFile(dir.file("questinfo2.xml").c_str());
    std::string shownLimit;
    std::string shownNames;
    user.OnModal(IDD_DLGCOMMON, [&](CDialog& d) {
        auto& main = static_cast<CDlgCommon&>(d);
        QTabBar* tabs = QtSession().WidgetOf(main.GetTab().m_hWnd)->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(CDlgCommon::kQuestTab).center());
        auto& page = static_cast<CDlgQuests&>(main.GetQuestPage());
        Screen screen(page);

        screen.Click(1000);
        screen.SelectQuest("caravan_north");
        // The stored limit is read before it is retyped, to check how a number from the file is
        // shown as a duration.
        shownLimit = GetWindowTextCStr(page.GetDlgItem(1286)).c_str();
        screen.Retype(1286, "0 5 0 0");
        screen.Click(1003);
        screen.SelectQuest("carburetor");
        // These edits come after Save as, so they can reach the new files only if the later Save
        // writes to the new names.
        screen.Retype(1223, "GiveItemToPlayer('nitro_kit')");
        screen.Retype(1226, U(u"Найти карбюратор для Гайки на Сухом озере."));
        screen.Click(1001);
        // The name fields are read while the dialog still exists and compared after the editor has
        // closed.
        shownNames = std::string(GetWindowTextCStr(page.GetDlgItem(1307)).c_str()) + "|" +
                     GetWindowTextCStr(page.GetDlgItem(1308)).c_str();
        screen.Click(1275);
    });
    theApp.InitInstance();
    std::filesystem::current_path(home);

    for (const std::string& fault : user.faults())
        ADD_FAILURE() << fault;
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(shownLimit, "0 3 0 0");
    EXPECT_EQ(shownNames, dir.file("quests2.xml") + "|" + dir.file("questinfo2.xml"));

    EXPECT_EQ(test::ReadFile(dir.file("quests.xml")), test::ReadFile(Sample("quests.xml")));
    EXPECT_EQ(test::ReadFile(dir.file("questinfo.xml")), test::ReadFile(Sample("questinfo.xml")));

    std::string quests = test::ReadFile(Sample("quests.xml"));
    // The second of the four fields counts days of 86400000 milliseconds: 3 days are 259200000 and
    // the 5 days typed are 432000000.
    ReplaceOnce(quests, "TimeForComplete=\"259200000\"", "TimeForComplete=\"432000000\"");
    ReplaceOnce(quests, "OnComplete=\"GiveItemToPlayer('turbo_kit')\"", "OnComplete=\"GiveItemToPlayer('nitro_kit')\"");
    EXPECT_EQ(test::ReadFile(dir.file("quests2.xml")), quests);

    std::string info = test::ReadFile(Sample("questinfo.xml"));
    ReplaceOnce(info, "briefDiz=\"Найти карбюратор для Гайки.\"",
                "briefDiz=\"Найти карбюратор для Гайки на Сухом озере.\"");
    EXPECT_EQ(test::ReadFile(dir.file("questinfo2.xml")), info);
}

}  // namespace
