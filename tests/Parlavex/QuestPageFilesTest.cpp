// The quest page's files: save and save as with their prompts and the
// overwrite question, the save question with every answer, open and reload,
// files that loaded only in part, and the Exit button in the main dialog.
#include "QuestPageTest.h"

#include "DlgCommon.h"
#include "EditorApp.h"
#include "EditorResources.h"

namespace {

using test::QuestPage;

const char kSaveQuestsTitle[] = "Сохранить квесты";
const char kSaveInfoTitle[] = "Сохранить опциональную (интерфейсную) информацию для квестов";
const char kSaveQuestion[] = "Дерево квестов было изменено. Сохранить изменения?";

// The files a test writes go to dir, apart from the folder that holds the sample copies, so a file
// found in dir was put there by the test itself.
class QuestPageFiles : public QuestPage
{
protected:
    // Returns the titles of the file dialogs shown since the last call and moves the mark forward.
    // A bare call therefore discards the earlier ones before the next check.
    std::vector<std::string> FileTitles()
    {
        std::vector<std::string> out;
        for (size_t i = m_seenFiles; i < user.fileDialogs().size(); ++i)
            out.push_back(user.fileDialogs()[i].title);
        m_seenFiles = user.fileDialogs().size();
        return out;
    }
    // An empty file counts as absent, so a save that creates a file but writes nothing into it
    // does not pass.
    bool Exists(const std::string& path) { return !test::ReadFile(path).empty(); }
    // An edit that stays pending in the controls.
    void EditSomething()
    {
        // The sample's first_ride has an empty completion script, so Done() can only come from
        // this edit.
        ASSERT_TRUE(Select("Root/first_ride"));
        ASSERT_TRUE(Retype(1223, "Done()"));
    }

    test::TempDir dir;

private:
    size_t m_seenFiles = 0;
};

TEST_F(QuestPageFiles, SaveAsWithoutTheInformationFileAsksForItNextTime)
{
    ASSERT_TRUE(Open(SampleCopy("quests.xml"), ""));
    // Drops the two prompts of the opening, so the next check sees those of Save as alone.
    FileTitles();
    EXPECT_EQ(Text(1308), "");
    EXPECT_TRUE(infos.GetInfos().empty());

    user.ChooseFile(dir.file("q.xml").c_str());
    // Only the information prompt is cancelled; the quests file must be written all the same.
    user.CancelFileDialog();
    ASSERT_TRUE(Click(1003));
    EXPECT_EQ(FileTitles(), (std::vector<std::string>{kSaveQuestsTitle, kSaveInfoTitle}));
    EXPECT_FALSE(user.fileDialogs().back().open);
    // Nothing was edited, so loading and writing the quests must give back the same bytes.
    EXPECT_EQ(test::ReadFile(dir.file("q.xml")), test::ReadFile(test::SampleData("quests.xml")));
    EXPECT_EQ(Text(1307), dir.file("q.xml"));
    // The cancelled prompt leaves the name empty, and that is what makes the next Save ask for it.
    EXPECT_EQ(Text(1308), "");
    EXPECT_TRUE(Boxes().empty());

    // Save keeps the quests file's name and asks for the information file.
    user.ChooseFile(dir.file("i.xml").c_str());
    ASSERT_TRUE(Click(1001));
    EXPECT_EQ(FileTitles(), std::vector<std::string>{kSaveInfoTitle});
    // The file has content although no quest information is loaded, since Exists treats an empty
    // file as missing.
    EXPECT_TRUE(Exists(dir.file("i.xml")));
    EXPECT_EQ(Text(1308), dir.file("i.xml"));

    // Both names known now: Save asks nothing.
    ASSERT_TRUE(Click(1001));
    EXPECT_TRUE(FileTitles().empty());
    EXPECT_TRUE(Boxes().empty());
}

// Save as makes the names it wrote to current: the next Save and Reload work
// on the files the two fields show, and the loaded files keep their bytes.
TEST_F(QuestPageFiles, SaveAfterSaveAsWritesTheFilesTheFieldsShow)
{
    OpenSample();
    // SampleCopy writes a copy only when there is none yet, so these calls just name the files
    // that OpenSample loaded.
    const std::string loadedQuests = SampleCopy("quests.xml");
    const std::string loadedInfo = SampleCopy("questinfo.xml");
    const std::string questsBytes = test::ReadFile(loadedQuests);
    const std::string infoBytes = test::ReadFile(loadedInfo);
    EditSomething();
    user.ChooseFile(dir.file("q.xml").c_str());
    user.ChooseFile(dir.file("i.xml").c_str());
    // The edit is still only in the control at this point, and Save as has to apply it before it
    // writes.
    ASSERT_TRUE(Click(1003));
    FileTitles();
    EXPECT_EQ(Text(1307), dir.file("q.xml"));
    EXPECT_EQ(Text(1308), dir.file("i.xml"));
    // The model stands for the files the fields show.
    EXPECT_EQ(scope.manager.GetFileName().c_str(), dir.file("q.xml"));
    EXPECT_EQ(infos.GetFileName().c_str(), dir.file("i.xml"));

    // The second round of edits touches both files: the failure script goes to the quests and the
    // hirer's name to the information file.
    ASSERT_TRUE(Select("Root/Сюжет/vultures_deal"));
    ASSERT_TRUE(Retype(1224, "Failed()"));
    ASSERT_TRUE(Retype(1266, "Клык"));
    ASSERT_TRUE(Click(1001));
    EXPECT_TRUE(FileTitles().empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(test::ReadFile(loadedQuests), questsBytes);
    EXPECT_EQ(test::ReadFile(loadedInfo), infoBytes);

    {
        // The inner block ends this second QuestScope before the test goes on with the page's own
        // manager.
        test::QuestScope saved;
        ASSERT_TRUE(saved.manager.LoadFromXmlFile(dir.file("q.xml").c_str()));
        ASSERT_TRUE(saved.manager.FindQuestByName("vultures_deal"));
        EXPECT_EQ(saved.manager.FindQuestByName("vultures_deal")->GetOnFail(), "Failed()");
        // The edit made before Save as must survive the later Save as well.
        EXPECT_EQ(saved.manager.FindQuestByName("first_ride")->GetOnComplete(), "Done()");
    }
    PvQuestInfoManager savedInfos;
    ASSERT_TRUE(savedInfos.LoadFromFile(dir.file("i.xml").c_str()));
    ASSERT_TRUE(savedInfos.FindQuestInfo("vultures_deal"));
    EXPECT_EQ(savedInfos.FindQuestInfo("vultures_deal")->GetHirerName(), "Клык");

    // Reload reads the files shown, with both edits in them.
    ASSERT_TRUE(Click(1305));
    // Save has cleared the pending changes, so Reload has nothing to ask about and already knows
    // both names.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(FileTitles().empty());
    EXPECT_EQ(Text(1307), dir.file("q.xml"));
    EXPECT_EQ(Text(1308), dir.file("i.xml"));
    // Had Reload gone back to the files loaded first, this edit would be gone.
    EXPECT_EQ(FindQuest("vultures_deal")->GetOnFail(), "Failed()");
    EXPECT_EQ(infos.FindQuestInfo("vultures_deal")->GetHirerName(), "Клык");
    EXPECT_EQ(test::ReadFile(loadedQuests), questsBytes);
    EXPECT_EQ(test::ReadFile(loadedInfo), infoBytes);
}

TEST_F(QuestPageFiles, AnExistingFileIsOverwrittenOnlyWhenTheUserSaysSo)
{
    OpenSample();
    EditSomething();
    test::WriteFile(dir.file("q.xml"), "old");
    user.ChooseFile(dir.file("q.xml").c_str());
    // No ends the whole save. Only one file name is queued, because the information prompt must
    // not follow.
    user.AnswerMessageBox(IDNO);
    ASSERT_TRUE(Click(1003));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Файл с именем " + dir.file("q.xml") + "\nуже существует. Перезаписать его?"});
    EXPECT_EQ(LastCaption(), "Сохранение");
    EXPECT_EQ(test::ReadFile(dir.file("q.xml")), "old");
    EXPECT_TRUE(page->IsQuestModified());
    // A refused save leaves the current name as it was, so a later Save cannot hit the file the
    // user wanted to keep.
    EXPECT_EQ(Text(1307), SampleCopy("quests.xml"));

    // Yes writes it; an existing information file answered No is left alone.
    test::WriteFile(dir.file("i.xml"), "old info");
    user.ChooseFile(dir.file("q.xml").c_str());
    // The page asks about each file right after its name is chosen, so the answers are queued as
    // Yes for the quests and No for the information.
    user.AnswerMessageBox(IDYES);
    user.ChooseFile(dir.file("i.xml").c_str());
    user.AnswerMessageBox(IDNO);
    ASSERT_TRUE(Click(1003));
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_NE(test::ReadFile(dir.file("q.xml")), "old");
    EXPECT_EQ(test::ReadFile(dir.file("i.xml")), "old info");
    // Writing the quests has applied the pending edit to the model.
    EXPECT_EQ(FindQuest("first_ride")->GetOnComplete(), "Done()");
    // The quests were written, so the page counts as unmodified even though the information file
    // was refused.
    EXPECT_FALSE(page->IsPageModified());
}

TEST_F(QuestPageFiles, TheSaveQuestionWithEveryAnswer)
{
    // Tells how far the save gets after the answer: never started, completed, given up at the file
    // prompt, or started with a path that cannot be written.
    enum Save
    {
        NONE,
        WRITTEN,
        CANCELLED,
        FAILED,
    };
    const struct
    {
        int answer;
        Save save;
        bool cleared;  // "Новый файл" went on
    } cases[] = {
        {IDCANCEL, NONE, false},
        {IDYES, CANCELLED, false},
        {IDYES, FAILED, false},
        {IDYES, WRITTEN, true},
        {IDNO, NONE, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.answer) + " " + std::to_string(c.save));
        // OpenSample would ask about changes left by the case before. The answer is queued only
        // then, since a spare one would be taken by the next question.
        if (page->IsPageModified())
            user.AnswerMessageBox(IDNO);  // the case before kept its changes
        OpenSample();
        EditSomething();
        Boxes();
        std::string quests = dir.file("saved.xml");
        // The cases share this path, so a file from an earlier case is removed to let Exists speak
        // for the current one alone.
        std::remove(quests.c_str());
        user.AnswerMessageBox(c.answer);
        // Yes leads to the file prompts even though the sample was opened from named files, so it
        // can still be cancelled there.
        if (c.save == CANCELLED)
            user.CancelFileDialog();
        if (c.save == FAILED)
        {
            // The folder was never created, so writing the quests fails. The information prompt is
            // still answered, and the last answer closes the error box.
            user.ChooseFile((dir.file("missing") + "/q.xml").c_str());
            user.CancelFileDialog();
            user.AnswerMessageBox(IDOK);
        }
        if (c.save == WRITTEN)
        {
            user.ChooseFile(quests.c_str());
            user.ChooseFile(dir.file("saved_info.xml").c_str());
        }
        ASSERT_TRUE(Click(1212));
        std::vector<std::string> boxes = Boxes();
        // The list has to be checked first, because both boxes[0] and back() need at least one
        // entry.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0], kSaveQuestion);
        if (c.save == FAILED)
        {
            EXPECT_EQ(boxes.back(), "Ошибка при сохранении файла " + dir.file("missing") +
                                        "/q.xmlПодробную информацию см. в Parlavex.log");
        }
        // An empty model is the sign that the new file went ahead; after a cancelled or failed
        // save the quests must all still be there.
        EXPECT_EQ(Quests().GetQuestCount() == 0, c.cleared);
        EXPECT_EQ(Exists(quests), c.save == WRITTEN);
        if (!c.cleared)
        {
            // When the user stays, the edit is still pending: the page counts as modified and the
            // control keeps the typed text.
            EXPECT_TRUE(page->IsPageModified());
            EXPECT_EQ(Text(1223), "Done()");
        }
    }
    // Without changes nothing is asked.
    OpenSample();
    ASSERT_TRUE(Click(1212));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(QuestPageFiles, EditsThatCannotBeAppliedStopTheSave)
{
    OpenSample();
    ASSERT_TRUE(Select("Root/first_ride"));
    // Another quest already has this name, so the edit is refused when the save tries to apply it.
    ASSERT_TRUE(Retype(1221, "carburetor"));
    user.ChooseFile(dir.file("q.xml").c_str());
    user.ChooseFile(dir.file("i.xml").c_str());
    user.AnswerMessageBox(IDOK);
    user.AnswerMessageBox(IDOK);
    ASSERT_TRUE(Click(1003));
    // The first box gives the reason and the second says that nothing is saved.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Квест с именем carburetor уже существует",
                                                 "Невозможно сохранить квесты из-за ошибок в данных"}));
    EXPECT_FALSE(Exists(dir.file("q.xml")));
    // The bad name belongs to the quests, yet the information file must not be written either.
    EXPECT_FALSE(Exists(dir.file("i.xml")));
    EXPECT_TRUE(page->IsPageModified());
}

// Edits the user chose to drop are not checked or applied on the way out.
TEST_F(QuestPageFiles, DroppedEditsAreNotApplied)
{
    OpenSample();
    ASSERT_TRUE(Select("Root/Сюжет/vultures_deal"));
    // The name is emptied and left pending. After No, the save question has to be the only box,
    // with no complaint about the name.
    ASSERT_TRUE(Retype(1221, ""));
    user.AnswerMessageBox(IDNO);
    ASSERT_TRUE(Click(1212));
    EXPECT_EQ(Boxes(), std::vector<std::string>{kSaveQuestion});
    EXPECT_EQ(Quests().GetQuestCount(), 0);
    EXPECT_EQ(Children(""), std::vector<std::string>{"Root"});
}

TEST_F(QuestPageFiles, ReloadAsksFirst)
{
    OpenSample();
    EditSomething();
    user.AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(Click(1305));
    EXPECT_EQ(Boxes(), std::vector<std::string>{kSaveQuestion});
    // Cancel keeps both the typed text and the selected quest, so the user can go on where they
    // were.
    EXPECT_EQ(Text(1223), "Done()");
    EXPECT_EQ(SelectedPath(), "Root/first_ride");

    user.AnswerMessageBox(IDNO);
    ASSERT_TRUE(Click(1305));
    EXPECT_EQ(Boxes(), std::vector<std::string>{kSaveQuestion});
    EXPECT_TRUE(FindQuest("first_ride")->GetOnComplete().empty());
    // The sample holds 11 quests and 5 information entries; these counts show that both files were
    // read again.
    EXPECT_EQ(Quests().GetQuestCount(), 11);
    EXPECT_EQ(infos.GetInfos().size(), 5u);
    // Reload leaves no quest selected.
    EXPECT_EQ(Tree().GetSelectedItem(), nullptr);
    EXPECT_FALSE(page->IsPageModified());
    // The two dialogs are the prompts of OpenSample. Neither Reload asked for a name.
    EXPECT_TRUE(user.fileDialogs().size() == 2u);  // only the first opening asked
}

TEST_F(QuestPageFiles, OpeningWithCancelledPrompts)
{
    OpenSample();
    // The quests prompt cancelled: nothing changes.
    ASSERT_TRUE(Open("", ""));
    EXPECT_EQ(Quests().GetQuestCount(), 11);
    EXPECT_EQ(infos.GetInfos().size(), 5u);
    EXPECT_EQ(Text(1307), SampleCopy("quests.xml"));
    // If an information prompt had followed the cancelled one, it would be the last dialog here.
    EXPECT_EQ(user.fileDialogs().back().title, "Загрузить квесты");
    EXPECT_TRUE(user.fileDialogs().back().open);

    // The information prompt cancelled: the quests only.
    ASSERT_TRUE(Open(SampleCopy("quests.xml"), ""));
    EXPECT_EQ(user.fileDialogs().back().title, "Загрузить опциональную(интерфейсную) информацию для квестов");
    EXPECT_EQ(Quests().GetQuestCount(), 11);
    // The five entries loaded before must not survive beside quests opened without an information
    // file.
    EXPECT_TRUE(infos.GetInfos().empty());
    EXPECT_EQ(Text(1308), "");
    EXPECT_TRUE(Boxes().empty());
}

// After a load, a change of any control of the shown quest is a change the
// close question knows of, even before it is applied.
TEST_F(QuestPageFiles, AnyControlChangeIsAskedAbout)
{
    // Each change works on a control of its own, edits as well as combo boxes, and covers data
    // kept in either file.
    const struct
    {
        const char* what;
        std::function<bool()> change;
    } cases[] = {
        {"name", [this] { return Retype(1221, "caravan_north2"); }},
        {"automatic", [this] { return Pick(1235, "true"); }},
        {"give type", [this] { return Pick(1239, "taken"); }},
        {"sub-quest condition", [this] { return Pick(1243, "xor"); }},
        {"time", [this] { return Retype(1286, "0 4 0 0"); }},
        {"on can be given", [this] { return Retype(1225, ""); }},
        {"brief", [this] { return Retype(1226, "Кратко"); }},
        {"main quest", [this] { return Pick(1259, "false"); }},
        {"hirer", [this] { return Retype(1266, "Семён"); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        OpenSample();
        ASSERT_TRUE(Select("Root/Сюжет/caravan_north"));
        // Selecting a quest fills the controls from code, and this must not count as a change by
        // the user.
        EXPECT_FALSE(page->IsPageModified());
        ASSERT_TRUE(c.change());
        EXPECT_TRUE(page->IsPageModified());
        user.AnswerMessageBox(IDCANCEL);
        // False means that the caller must not go on; here it comes from Cancel.
        EXPECT_FALSE(page->AskSaveChanges());
        EXPECT_EQ(Boxes(), std::vector<std::string>{kSaveQuestion});
        // No drops the change and empties the page, so the next OpenSample meets no save question.
        user.AnswerMessageBox(IDNO);
        ASSERT_TRUE(Click(1212));
        Boxes();
    }
}

TEST_F(QuestPageFiles, FilesThatLoadedInPartAreReported)
{
    std::string quests = test::PageData("quests_duplicate.xml");
    std::string info = test::PageData("questinfo_duplicate.xml");
    // One answer for each of the two error boxes; a failed quests file does not stop the
    // information file from loading.
    user.AnswerMessageBox(IDOK);
    user.AnswerMessageBox(IDOK);
    ASSERT_TRUE(Open(quests, info));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "Ошибка при загрузке файла " + quests + ". Подробную информацию см. в Parlavex.log",
                           "Ошибка при загрузке файла " + info + ". Подробную информацию см. в Parlavex.log",
                       }));
    // What did load is shown.
    EXPECT_EQ(Children("Root"), (std::vector<std::string>{"alpha", "beta"}));
    // A failed load is not rolled back: the quest is in the model and can be used.
    EXPECT_EQ(FindQuest("alpha")->GetOnTake(), "first()");
    ASSERT_TRUE(infos.FindQuestInfo("alpha"));
    EXPECT_EQ(infos.FindQuestInfo("alpha")->GetBriefDiz(), "first");
    EXPECT_TRUE(Enabled(1001));

    // A file that cannot be read at all is reported the same way.
    std::string missing = dir.file("none.xml");
    user.AnswerMessageBox(IDOK);
    ASSERT_TRUE(Open(missing, ""));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Ошибка при загрузке файла " + missing +
                                                ". Подробную информацию см. в Parlavex.log"});
    // The quests shown before are gone after the failed open, and only the empty root remains.
    EXPECT_EQ(Children("Root"), std::vector<std::string>{});
}

// The page inside the editor's main dialog: Exit asks the reply page, then
// this page, and the editor closes only when both agree.
class QuestPageInMainDialog : public ::testing::Test
{
protected:
    test::QuestScope scope;
    mfc::ScriptedResponder user;
};

TEST_F(QuestPageInMainDialog, ExitIsGuardedByTheSaveQuestion)
{
    mfc::ClearResources();
    RegisterEditorResources();
    CDlgCommon dlg;
    theApp.m_pMainWnd = &dlg;
    std::vector<int> results;
    user.OnModal(IDD_DLGCOMMON, [&](CDialog& d) {
        auto& main = static_cast<CDlgCommon&>(d);
        auto& quests = static_cast<CDlgQuests&>(main.GetQuestPage());
        ASSERT_TRUE(mfc::user::PickTab(main.GetTab(), CDlgCommon::kQuestTab));
        ASSERT_TRUE(quests.IsWindowVisible());
        // Insert needs a selected item, so the root is clicked first. The key sets the modified
        // flag that Exit has to react to.
        ASSERT_TRUE(mfc::user::ClickTreeItem(quests.GetTree(), quests.GetTree().GetRootItem()));
        ASSERT_TRUE(mfc::user::KeyDown(quests.GetTree(), VK_INSERT));
        ASSERT_TRUE(quests.IsModifiedFlagSet());
        user.AnswerMessageBox(IDCANCEL);
        ASSERT_TRUE(mfc::user::Click(*quests.GetDlgItem(1275)));
        // Stored as 1 while the dialog is still running and as 0 once Exit has ended it, which
        // gives 1 and 0 for the two clicks.
        results.push_back(d.IsModalLoopRunning());
        user.AnswerMessageBox(IDNO);
        ASSERT_TRUE(mfc::user::Click(*quests.GetDlgItem(1275)));
        results.push_back(d.IsModalLoopRunning());
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The application must not keep a pointer to this local dialog after the test.
    theApp.m_pMainWnd = nullptr;
    EXPECT_EQ(results, (std::vector<int>{1, 0}));
    // One box for each click on Exit, so the reply page, having no changes, asked nothing.
    ASSERT_EQ(user.messageBoxes().size(), 2u);
    EXPECT_EQ(user.messageBoxes()[0].text, kSaveQuestion);
    for (const std::string& fault : user.faults())
        ADD_FAILURE() << fault;
}

}  // namespace
