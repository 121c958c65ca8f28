/*
 * Checks how dialog replies and their folders are read from and written to XML. Dump and Folders
 * turn the replies and the folder tree into text, so a loaded model can be compared with an
 * expected string or with a second manager that read the saved file. The remaining tests fix the
 * exact layout of the output and what is left after a failed save or load.
 */
#include "ModelTest.h"
#include "PvRepliesManager.h"

#include "core/clazz.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes each reply as name@folder[next replies]role{text|condition|result}, in the manager's
// order. Each next reply is followed by a comma, the last one too, as in "[first,answer,]".
std::string Dump(PvRepliesManager& m)
{
    std::string s;
    for (PvReply* r : m.GetReplies())
    {
        s += std::string(r->GetName().c_str()) + "@" + FolderList::GetFolderPath(r->GetFolder()).c_str() + "[";
        for (const CStr& n : r->GetNextReplies())
            s += std::string(n.c_str()) + ",";
        s += std::string("]") + r->GetRoleName().c_str() + "{" + r->GetText().c_str() + "|" +
             r->GetScriptCondition().c_str() + "|" + r->GetScriptResult().c_str() + "} ";
    }
    return s;
}

// Calls itself for each child and puts the children in brackets, separated by spaces. Root with
// Город and Пусто, where Город holds Бар and Рынок, gives "Root(Город(Бар Рынок) Пусто)".
std::string Folders(const Object* f)
{
    std::string s = f->GetName().c_str();
    if (f->GetFirstChild())
    {
        s += "(";
        for (Object* c = f->GetFirstChild(); c; c = c->GetNextSibling())
            s += Folders(c) + (c->GetNextSibling() ? " " : "");
        s += ")";
    }
    return s;
}

TEST(RepliesFile, LoadsEveryFolderFormAndReportsSkippedReplies)
{
    PvRepliesManager m;
    test::KernelLog log;
    // Skipped replies do not make the load fail. It returns true, and the trouble shows only in
    // LoadedWithErrors and the log.
    ASSERT_TRUE(m.LoadFromXmlFile(test::ModelData("replies_forms.xml").c_str()));
    EXPECT_TRUE(m.LoadedWithErrors()) << "two replies had no valid role";
    EXPECT_TRUE(log.Contains("Replies were loaded with errors from file"));
    EXPECT_TRUE(log.Contains("PvReply: error loading - invalid role"));
    EXPECT_EQ(Folders(m.GetFolderList()->GetRootFolder()), "Root(Город(Бар Рынок) Пусто)");
    // The next reply "missing" is kept by name though no such reply exists, and loop_b and loop_c
    // point at each other. Validate accepts both cases.
    EXPECT_EQ(Dump(m),
              "first@Root[answer,]NPC{Стоять!||} "
              "answer@Root/Город/Бар[first,answer,]PLAYER{Стою.|HasItem(\"ключ\") and x > 1|} "
              "loop_b@Root/Город/Бар[loop_c,]NPC{||a = 1;\r\nb = 2} "
              "loop_c@Root/Город/Бар[loop_b,missing,]PLAYER{||} "
              "still_bar@Root/Город/Бар[]NPC{||} "
              "market@Root/Город/Рынок[]NPC{Рынок||} ");
    CStr why;
    EXPECT_TRUE(m.Validate(&why)) << why.c_str();
}

TEST(RepliesFile, SaveLoadKeepsTheModelAndTheBytes)
{
    test::TempDir dir;
    PvRepliesManager m;
    ASSERT_TRUE(m.LoadFromXmlFile(test::ModelData("replies_forms.xml").c_str()));
    std::string first = dir.file("first.xml"), second = dir.file("second.xml");
    ASSERT_TRUE(m.SaveToXml(first.c_str()));
    EXPECT_EQ(std::string(m.GetFileName().c_str()), test::ModelData("replies_forms.xml")) << "saving keeps the name";
    // Taken after the save, so the comparison below uses the model as the save left it.
    std::string before = Dump(m), tree = Folders(m.GetFolderList()->GetRootFolder());

    PvRepliesManager again;
    ASSERT_TRUE(again.LoadFromXmlFile(first.c_str()));
    EXPECT_FALSE(again.LoadedWithErrors());
    EXPECT_EQ(Dump(again), before);
    EXPECT_EQ(Folders(again.GetFolderList()->GetRootFolder()), tree) << "the empty folder survives";
    ASSERT_TRUE(again.SaveToXml(second.c_str()));
    EXPECT_EQ(test::ReadFile(second), test::ReadFile(first));
}

TEST(RepliesFile, WritesTheLayoutOfTheFormat)
{
    test::TempDir dir;
    PvRepliesManager m;
    Object* bar = m.GetFolderList()->AddFolder(CStr("Root/Бар"));
    m.GetFolderList()->AddFolder(CStr("Root/Пусто"));
    PvReply* a = new PvReply;
    a->SetRole(PLAYER);
    // The line break becomes a single space in the file. In the condition, double quotes also
    // become single ones, so x("q") is written as x('q').
    a->SetText("Два\r\nряда");
    a->SetScriptCondition("x(\"q\");\r\ny()");
    a->SetFolder(bar);
    ASSERT_TRUE(m.AddReply(a, "a", ""));
    PvReply* b = new PvReply;
    b->SetRole(NPC);
    b->SetFolder(m.GetFolderList()->GetRootFolder());
    ASSERT_TRUE(m.AddReply(b, "b", ""));
    b->AddNextReply("a");
    std::string path = dir.file("out.xml");
    ASSERT_TRUE(m.SaveToXml(path.c_str()));
    // b comes first although it was added second, because replies are written folder by folder,
    // starting with Root. Empty attributes are left out: b has no text attribute.
    EXPECT_EQ(test::ReadFile(path),
              "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n"
              "<DialogsResource><!--Root-->\n"
              "\t<Reply\n\t\tname=\"b\"\n\t\trole=\"NPC\"\n\t\tnextReplies=\"a\" />\n"
              "<!--Root/Бар-->\n"
              "\t<Reply\n\t\tname=\"a\"\n\t\ttext=\"Два ряда\"\n\t\trole=\"PLAYER\"\n"
              "\t\tscriptCondition=\"x('q'); y()\" />\n"
              "<!--Root/Пусто--></DialogsResource>\n");
}

TEST(RepliesFile, AFailedSaveSaysSoAndKeepsTheOldFile)
{
    test::TempDir dir;
    std::string path = dir.file("kept.xml");
    test::WriteFile(path, "old content");
    PvRepliesManager m;
    PvReply* r = new PvReply;
    r->SetRole(NPC);
    r->SetFolder(m.GetFolderList()->GetRootFolder());
    ASSERT_TRUE(m.AddReply(r, "r", ""));
    {
        // Makes writes in the temporary directory fail until the block ends. The hit count shows
        // that the save really reached a write and did not fail earlier for another reason.
        test::FileFault fault(FILECALL_WRITE, dir.path(), 28);
        EXPECT_FALSE(m.SaveToXml(path.c_str()));
        EXPECT_GT(fault.Hits(), 0);
    }
    EXPECT_EQ(test::ReadFile(path), "old content");
    EXPECT_FALSE(m.SaveToXml((dir.path() + "/no/such/dir/x.xml").c_str()));
    EXPECT_FALSE(m.SaveToXml(""));
}

TEST(RepliesFile, BrokenFilesFailAndLeaveTheManagerEmpty)
{
    test::TempDir dir;
    struct Case
    {
        const char* bytes;
        const char* message;
    } cases[] = {
        {"<DialogsResource><Reply", "Error: cannot parse "},
        {"<Other />", "RepliesManager: root node \"DialogsResource\" not found in file "},
    };
    for (const Case& c : cases)
    {
        PvRepliesManager m;
        // A good file is loaded first, so the empty manager and empty file name checked below come
        // from the failed load and not from a fresh start.
        ASSERT_TRUE(m.LoadFromXmlFile(test::ModelData("replies_forms.xml").c_str()));
        std::string path = dir.file("broken.xml");
        test::WriteFile(path, c.bytes);
        test::KernelLog log;
        EXPECT_FALSE(m.LoadFromXmlFile(path.c_str()));
        EXPECT_TRUE(log.Contains(c.message)) << c.bytes;
        EXPECT_EQ(m.GetReplyCount(), 0);
        EXPECT_EQ(std::string(m.GetFileName().c_str()), "");
    }
    PvRepliesManager m;
    test::KernelLog log;
    // A missing file gives a different message from one that opens but cannot be parsed.
    EXPECT_FALSE(m.LoadFromXmlFile((dir.path() + "/missing.xml").c_str()));
    EXPECT_TRUE(log.Contains(" for read."));
}

}  // namespace
