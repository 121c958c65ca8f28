// The whole editor on Qt's offscreen platform. It runs in a process of its
// own, as the program does (the log opens once per process): it starts in an
// empty working folder, shows the main window with its two tabs, takes a
// reply edit, switches tabs, and is closed by the window's close button
// through the reply page's save question, first cancelled, then declined.
// Screenshots of both tabs land in the build folder. The editor executable
// itself is started where its log cannot be created and without a display,
// and run-editor's explanation of each failing status is checked.
#include "DlgCommon.h"
#include "EditorApp.h"
#include "EditorResources.h"
#include "QtSession.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

QString U(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// ---- the editor's own process ----------------------------------------------

// Checks made inside the editor's process; its exit status and standard
// error carry them to the test.
std::vector<std::string> g_failures;
#define CHECK(cond) \
    ((cond) ? (void)0 : g_failures.push_back(std::string(__FILE__) + ":" + std::to_string(__LINE__) + ": " + #cond))

QWidget* Shown(CWnd& wnd)
{
    return QtSession().WidgetOf(wnd.GetSafeHwnd());
}

// Clicks a button of the message box that is up; false when none is.
bool Answer(const QString& button, QString* text)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return false;
    *text = box->text();
    for (QAbstractButton* b : box->buttons())
        if (b->text() == button)
        {
            b->click();
            return true;
        }
    return false;
}

void Screenshot(QWidget* window, const std::string& name)
{
    QApplication::processEvents();
    QPixmap shot = window->grab();
    CHECK(!shot.isNull());
    CHECK(shot.save(QString::fromStdString(std::string(PV_SCREENSHOT_DIR) + "/" + name), "PNG"));
}

void CheckPagePlaced(CDlgCommon& main, CDialog& page)
{
    // The page as the display shows it: inside the tab control with the
    // main dialog's insets.
    QWidget* tab = Shown(main.GetTab());
    QWidget* shown = Shown(page);
    CHECK(tab && shown && shown->parentWidget() == tab);
    if (tab && shown)
        CHECK(shown->geometry() == QRect(5, 25, tab->width() - 15, tab->height() - 55));
}

// Runs inside the main dialog's modal loop, as the user.
void Drive()
{
    auto* main = dynamic_cast<CDlgCommon*>(AfxGetMainWnd());
    CHECK(main);
    if (!main)
        return;
    CHECK(g_QuestManager && g_QuestManager == theApp.m_pQuestManager);
    CHECK(fs::exists("Parlavex.log"));

    QWidget* window = Shown(*main);
    CHECK(window && window->isVisible() && window->isWindow());
    if (!window)
        return;
    CHECK(window->windowTitle() == U(u"Редактор диалогов и квестов"));
    CRect frame;
    main->GetWindowRect(&frame);
    CHECK(frame.Width() >= 770 && frame.Height() >= 725);

    auto* tabs = window->findChild<QTabBar*>();
    CHECK(tabs && tabs->count() == 2);
    if (!tabs || tabs->count() != 2)
        return;
    CHECK(tabs->tabText(0) == U(u"Диалоги"));
    CHECK(tabs->tabText(1) == U(u"Квесты"));
    auto& replies = static_cast<CDlgConversations&>(main->GetReplyPage());
    CDialog& quests = main->GetQuestPage();
    CHECK(Shown(replies) && Shown(replies)->isVisible());
    CHECK(Shown(quests) && !Shown(quests)->isVisible());
    CheckPagePlaced(*main, replies);
    CheckPagePlaced(*main, quests);

    // A new reply under Root, from the keyboard.
    auto* tree = qobject_cast<QTreeWidget*>(Shown(replies.GetTree()));
    CHECK(tree && tree->topLevelItemCount() == 1);
    if (!tree || tree->topLevelItemCount() != 1)
        return;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    QTest::keyClick(tree, Qt::Key_Insert);
    CHECK(tree->topLevelItem(0)->childCount() == 1);
    Screenshot(window, "parlavex_editor_replies.png");

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(CDlgCommon::kQuestTab).center());
    CHECK(main->GetTab().GetCurSel() == CDlgCommon::kQuestTab);
    CHECK(Shown(quests)->isVisible() && !Shown(replies)->isVisible());
    Screenshot(window, "parlavex_editor_quests.png");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(CDlgCommon::kReplyTab).center());
    CHECK(Shown(replies)->isVisible() && !Shown(quests)->isVisible());

    const QString question = U(u"Дерево реплик было изменено. Сохранить изменения?");
    // The close button asks about the new reply; Cancel keeps the editor.
    bool asked = false;
    QString text;
    QTimer::singleShot(0, [&] { asked = Answer(U(u"Отмена"), &text); });
    window->close();
    CHECK(asked && text == question);
    CHECK(main->IsModalLoopRunning() && window->isVisible());

    // Declined, the reply goes and the editor closes (the quest page has
    // nothing to ask).
    asked = false;
    QTimer::singleShot(0, [&] { asked = Answer(U(u"Нет"), &text); });
    window->close();
    CHECK(asked && text == question);
    CHECK(!main->IsModalLoopRunning());
}

int RunEditor(const fs::path& folder)
{
    fs::current_path(folder);
    RegisterEditorResources();
    // Whatever goes wrong, the process ends.
    QTimer::singleShot(120000, [] {
        fprintf(stderr, "the editor was still open after two minutes\n");
        std::_Exit(2);
    });
    QTimer::singleShot(0, [] { Drive(); });
    static char name[] = "Parlavex";
    static char* argv[] = {name, nullptr};
    int code = AfxWinMain(1, argv);
    CHECK(code == 0);
    CHECK(theApp.IsLogOpen());
    CHECK(AfxGetMainWnd() == nullptr);
    // The quest manager stays until the application object goes.
    CHECK(g_QuestManager && g_QuestManager == theApp.m_pQuestManager);
    for (const std::string& f : g_failures)
        fprintf(stderr, "%s\n", f.c_str());
    // Qt ends before the process's exit handlers run, as the program's does.
    EndQtSession();
    return g_failures.empty() ? 0 : 1;
}

fs::path FreshFolder(const std::string& name)
{
    fs::path folder = fs::path(PV_SCREENSHOT_DIR) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(EditorEndToEnd, StartsSwitchesTabsAndClosesThroughTheSaveQuestion)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The test body runs again in the editor's process up to the statement,
    // so the folder is one both find.
    fs::path folder = FreshFolder("editor_e2e");
    fs::remove(fs::path(PV_SCREENSHOT_DIR) / "parlavex_editor_replies.png");
    fs::remove(fs::path(PV_SCREENSHOT_DIR) / "parlavex_editor_quests.png");
    EXPECT_EXIT(std::exit(RunEditor(folder)), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::exists(folder / "Parlavex.log"));
    EXPECT_TRUE(fs::exists(fs::path(PV_SCREENSHOT_DIR) / "parlavex_editor_replies.png"));
    EXPECT_TRUE(fs::exists(fs::path(PV_SCREENSHOT_DIR) / "parlavex_editor_quests.png"));
    // Nothing was saved: the reply was declined.
    EXPECT_FALSE(fs::exists(folder / "dialogs.xml"));
}

// ---- the executable and run-editor -------------------------------------------

struct RunResult
{
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line in a folder; the editor gets at most a minute.
RunResult RunIn(const fs::path& folder, const std::string& command)
{
    std::string line = "cd '" + folder.string() + "' && { " + command + " ; } >out.txt 2>err.txt; echo $? >status.txt";
    RunResult run;
    if (std::system(line.c_str()) != 0)
        return run;
    run.status = std::atoi(test::ReadFile((folder / "status.txt").string()).c_str());
    run.out = test::ReadFile((folder / "out.txt").string());
    run.err = test::ReadFile((folder / "err.txt").string());
    return run;
}

const std::string kEditor = PV_EDITOR_EXE;

TEST(EditorProgram, EndsAtOnceWhereItsLogCannotBeCreated)
{
    fs::path folder = FreshFolder("editor_nolog");
    // A folder of that name stands where the log file would be.
    fs::create_directory(folder / "Parlavex.log");
    RunResult run = RunIn(folder, "QT_QPA_PLATFORM=offscreen timeout 60 '" + kEditor + "'");
    // Status 124 would be the timeout: a window waiting for the user.
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::is_directory(folder / "Parlavex.log"));
}

TEST(EditorProgram, WithoutADisplayItSaysSoAndEndsWithAnError)
{
    fs::path folder = FreshFolder("editor_nodisplay");
    RunResult run = RunIn(folder, "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 '" + kEditor + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(folder / "Parlavex.log"));
}

TEST(EditorProgram, RunEditorExplainsEachFailingStatus)
{
    struct Case
    {
        int status;
        const char* hint;  // null: nothing on standard error
    };
    const Case cases[] = {
        {0, nullptr},
        {1, "could not start"},
        {3, "could not create its log Parlavex.log"},
        {7, "ended with status 7"},
    };
    for (const Case& c : cases)
    {
        // A stand-in editor that only ends with the status.
        fs::path build = FreshFolder("editor_fake_build");
        fs::create_directories(build / "Parlavex");
        test::WriteFile((build / "Parlavex" / "Parlavex").string(),
                        "#!/bin/sh\nexit " + std::to_string(c.status) + "\n");
        fs::permissions(build / "Parlavex" / "Parlavex", fs::perms::owner_all);
        RunResult run = RunIn(build, "'" + std::string(PV_RUN_EDITOR) + "' '" + build.string() + "'");
        EXPECT_EQ(run.status, c.status);
        if (c.hint)
            EXPECT_NE(run.err.find(c.hint), std::string::npos) << c.status << ": " << run.err;
        else
            EXPECT_EQ(run.err, "");
    }
    fs::path empty = FreshFolder("editor_not_built");
    RunResult run = RunIn(empty, "'" + std::string(PV_RUN_EDITOR) + "' '" + empty.string() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not built"), std::string::npos) << run.err;
}

}  // namespace
