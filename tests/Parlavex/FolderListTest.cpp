/*
 * Exercises folder trees held as slash-separated paths under one Root, and the helpers that match
 * such paths to the items of a tree control. CountingFolders stands in for a real folder list and
 * records what deletion asks of its subclass, while MemoryTree stands in for the control. The
 * folder tests build a list with AddFolder, change it, then compare the whole shape through Tree()
 * or one folder through Path(). Where a refusal must be explained, the text is looked for in the
 * kernel log or in the scripted user interface's messages.
 */
#include "FolderList.h"
#include "ModelTest.h"

#include "core/clazz.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A folder list whose items are paths with a count, to see what deletion
// asks of the subclass.
class CountingFolders : public FolderList
{
public:
    // Keyed by full path from Root. HasItems reads it with operator[], so asking about an unknown
    // path adds a zero entry and answers false.
    std::map<std::string, int> items;
    // Paths in the order DeleteItems was called, which is how a test sees the deletion order.
    std::vector<std::string> deleted;
    bool HasItems(const CStr& path) override { return items[path.c_str()] > 0; }
    void DeleteItems(const CStr& path) override
    {
        deleted.push_back(path.c_str());
        items.erase(path.c_str());
    }
};

std::string Path(const Object* folder)
{
    return FolderList::GetFolderPath(folder).c_str();
}

// Writes a folder and its descendants as one string, recursing through the sibling chain: a leaf
// is just its name, and A with children A1 and A2 gives "A(A1 A2)". Sibling order shows in the
// result, so comparisons check that too.
std::string Tree(const Object* folder)
{
    std::string s = folder->GetName().c_str();
    if (folder->GetFirstChild())
    {
        s += "(";
        for (Object* c = folder->GetFirstChild(); c; c = c->GetNextSibling())
            s += Tree(c) + (c->GetNextSibling() ? " " : "");
        s += ")";
    }
    return s;
}

TEST(FolderList, PathFormsSelectTheSameFolder)
{
    struct Case
    {
        const char* path;
        const char* expected;
        bool logsCurrentRoot;
    } cases[] = {
        {"Город/Бар", "Root/Город/Бар", true},
        {"/Город/Бар", "Root/Город/Бар", true},
        {"Root\\Город\\Бар", "Root/Город/Бар", false},
        {"Root//Город///Бар/", "Root/Город/Бар", false},
        {"Root", "Root", false},
    };
    // One list serves all the cases, so after the first case the others must find the existing
    // folders instead of making new ones.
    CountingFolders folders;
    for (const Case& c : cases)
    {
        // A new log for each case keeps the message of an earlier path from counting for a later
        // one.
        test::KernelLog log;
        Object* f = folders.AddFolder(CStr(c.path));
        ASSERT_TRUE(f) << c.path;
        EXPECT_EQ(Path(f), c.expected) << c.path;
        EXPECT_EQ(log.Contains("was added to current root Root"), c.logsCurrentRoot) << c.path;
        EXPECT_EQ(folders.FindFolder(c.expected), f);
    }
    EXPECT_EQ(Tree(folders.GetRootFolder()), "Root(Город(Бар))") << "no folder was made twice";
    EXPECT_EQ(folders.FindFolder("Город/Бар"), nullptr) << "a path to find starts at Root";
    // Only separators means no folder name at all, so nothing is returned.
    EXPECT_EQ(folders.AddFolder(CStr("///")), nullptr);
    EXPECT_TRUE(folders.Validate());
}

TEST(FolderList, NamesThatWouldSplitOrBreakTheirCommentAreRefused)
{
    // Slashes would split a name into two path parts. XML comments may not contain a double
    // hyphen, and a hyphen at the end would run into the closing mark. A single hyphen inside a
    // name is fine, as "a-b" shows below.
    const char* bad[] = {"a/b", "a\\b", "a--b", "--", "tail-", ""};
    CountingFolders folders;
    Object* town = folders.AddFolder(CStr("Root/Town"));
    for (const char* name : bad)
    {
        EXPECT_EQ(folders.AddFolder(CStr(name), folders.GetRootFolder()), nullptr) << name;
        EXPECT_FALSE(folders.RenameFolder(town, CStr(name))) << name;
    }
    EXPECT_EQ(Tree(folders.GetRootFolder()), "Root(Town)");
    EXPECT_TRUE(folders.RenameFolder(town, CStr("a-b")));
    EXPECT_EQ(Path(town), "Root/a-b");
}

TEST(FolderList, RenameRefusesSiblingNamesOwnNameAndTheRoot)
{
    CountingFolders folders;
    Object* a = folders.AddFolder(CStr("Root/A"));
    folders.AddFolder(CStr("Root/B"));
    test::KernelLog log;
    EXPECT_FALSE(folders.RenameFolder(a, CStr("B")));
    EXPECT_TRUE(log.Contains("папка Root/A уже существует"));
    EXPECT_FALSE(folders.RenameFolder(a, CStr("A")));
    EXPECT_FALSE(folders.RenameFolder(folders.GetRootFolder(), CStr("X")));
    EXPECT_TRUE(log.Contains("нельзя переименовать главную корневую папку"));
    EXPECT_FALSE(folders.RenameFolder(nullptr, CStr("X")));
    EXPECT_TRUE(folders.RenameFolder(a, CStr("C")));
    // The renamed folder keeps its place before B.
    EXPECT_EQ(Tree(folders.GetRootFolder()), "Root(C B)");
}

TEST(FolderList, DeleteNeedsTheFlagForContentAndDeletesDepthFirst)
{
    CountingFolders folders;
    test::ScriptedUi ui;
    folders.SetUi(&ui);
    folders.AddFolder(CStr("Root/A/A1"));
    folders.AddFolder(CStr("Root/A/A2"));
    folders.AddFolder(CStr("Root/B"));
    // A1 has items while A2 and A have none, yet DeleteItems is expected for all three paths
    // below.
    folders.items["Root/A/A1"] = 2;
    folders.items["Root/B"] = 1;

    test::KernelLog log;
    EXPECT_FALSE(folders.DeleteFolder("Root/A", false));
    EXPECT_TRUE(log.Contains("cannot delete folder \"Root/A\" because of child items"));
    EXPECT_FALSE(folders.DeleteFolder("Root/B", false)) << "items alone need the flag too";
    EXPECT_EQ(Tree(folders.GetRootFolder()), "Root(A(A1 A2) B)");

    EXPECT_TRUE(folders.DeleteFolder("Root/A", true));
    EXPECT_EQ(Tree(folders.GetRootFolder()), "Root(B)");
    EXPECT_EQ(folders.deleted, (std::vector<std::string>{"Root/A/A1", "Root/A/A2", "Root/A"}));
    // Refusals for lack of the flag went to the log only; the refusals below show a message to the
    // user.
    EXPECT_TRUE(ui.messages.empty());

    struct Case
    {
        const char* path;
        const char* error;
    } refusals[] = {
        {"", "FolderList::DeleteFolder error - empty folder name"},
        {"Root", "FolderList::DeleteFolder error - cannot delete root folder"},
        {"Root/None", "FolderList::DeleteFolder error - folder Root/None does not exist"},
    };
    // The flag is set in each of these calls, so it does not override these refusals.
    for (const Case& c : refusals)
    {
        ui.messages.clear();
        EXPECT_FALSE(folders.DeleteFolder(c.path, true));
        ASSERT_EQ(ui.messages.size(), 1u) << c.path;
        EXPECT_EQ(ui.messages[0], std::string("Папка ") + c.path + " не может быть удалена. Ошибка:\n" + c.error +
                                      "|Ошибка удаления");
    }
    EXPECT_TRUE(folders.Validate());
}

TEST(FolderList, AskNewFolderNameRepeatsUntilTheNameIsUsable)
{
    CountingFolders folders;
    folders.AddFolder(CStr("Root/Taken"));
    test::ScriptedUi ui;
    folders.SetUi(&ui);
    // Each unusable answer leads to another question that offers it again, with "..." in place of
    // an empty name. Four answers give four questions but two messages: the first message is for
    // the empty name, so "Taken" is turned down without one.
    ui.answers = {{FolderUi::NAME_OK, "Taken"}, {FolderUi::NAME_OK, ""}, {FolderUi::NAME_OK, "a--b"},
                  {FolderUi::NAME_OK, "Fresh"}};
    EXPECT_EQ(std::string(folders.AskNewFolderName(CStr(), "Root").c_str()), "Fresh");
    EXPECT_EQ(ui.asked, (std::vector<std::string>{"Создание папки|...", "Создание папки|Taken", "Создание папки|...",
                                                  "Создание папки|a--b"}));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0], "Ошибка создания папки - пустое имя|Ошибка");

    ui.asked.clear();
    // Cancel gives back the name passed in, even though that name is taken.
    ui.answers = {{FolderUi::NAME_CANCEL, ""}};
    EXPECT_EQ(std::string(folders.AskNewFolderName(CStr("Taken"), "Root").c_str()), "Taken");
    EXPECT_EQ(ui.asked, (std::vector<std::string>{"Переименование папки|Taken"}));
    EXPECT_EQ(std::string(folders.AskNewFolderName(CStr("Free"), "Root").c_str()), "Free") << "a free name needs no dialog";
}

// A tree control in memory: item i has a parent, a text and data.
class MemoryTree : public FolderTree
{
public:
    struct Item
    {
        TreeItem parent;
        std::string text;
        long long data;
    };
    // A handle is an index into this vector, so 0 can mean "no item" and the first Add returns 1.
    std::vector<Item> items{{0, "", 0}};  // item 0 unused; the root handle is 1000
    bool hasParent = true;
    TreeItem Add(TreeItem parent, const char* text, long long data)
    {
        items.push_back({parent, text, data});
        return static_cast<TreeItem>(items.size() - 1);
    }
    // This handle has no entry in items, so it may serve as a parent but must not be passed to the
    // methods that index the vector.
    TreeItem GetRootItem() override { return 1000; }
    TreeItem GetParentItem(TreeItem item) override { return items[item].parent; }
    TreeItem GetChildItem(TreeItem item) override { return Next(item, 0); }
    TreeItem GetNextSiblingItem(TreeItem item) override { return Next(items[item].parent, item); }
    CStr GetItemText(TreeItem item) override { return CStr(items[item].text.c_str()); }
    long long GetItemData(TreeItem item) override { return items[item].data; }
    TreeItem HitTest(int x, int y) override { return x == 5 && y == 7 ? 2 : 0; }
    // Shifts the point even when it reports failure. With hasParent false, (15, 27) still becomes
    // (5, 7), which HitTest would accept, so the test's 0 proves that the result is obeyed.
    bool ParentToTreeClient(int& x, int& y) override
    {
        x -= 10;
        y -= 20;
        return hasParent;
    }

private:
    // Finds the next item with the given parent after a given index, so siblings come in the order
    // they were added. Starting after 0 gives the first child.
    TreeItem Next(TreeItem parent, TreeItem after)
    {
        for (size_t i = after + 1; i < items.size(); ++i)
            if (items[i].parent == parent)
                return static_cast<TreeItem>(i);
        return 0;
    }
};

TEST(FolderTreeFunctions, PathsOfItemsAndItemsOfPaths)
{
    MemoryTree tree;
    // Handles follow the order of adding: root 1, bar 2, hello 3, answer 4, bar2 5.
    TreeItem root = tree.Add(1000, "Root", FOLDER_ITEM_DATA);
    TreeItem bar = tree.Add(root, "Бар", FOLDER_ITEM_DATA);
    TreeItem hello = tree.Add(bar, "hello", 42);
    TreeItem answer = tree.Add(hello, "answer", 43);
    TreeItem bar2 = tree.Add(root, "Бар", FOLDER_ITEM_DATA);

    EXPECT_EQ(std::string(GetTreeItemPath(&tree, answer).c_str()), "Root/Бар/hello/answer");
    // The climb passes answer and hello, whose data is not FOLDER_ITEM_DATA, and stops at the
    // nearest folder.
    EXPECT_EQ(std::string(GetTreeItemFolderPath(&tree, answer).c_str()), "Root/Бар");
    EXPECT_EQ(FindTreeItemByPath(&tree, "Root\\Бар/hello/answer"), answer);
    EXPECT_EQ(FindTreeItemByPath(&tree, "Root/Бар"), bar) << "the first match wins, not " << bar2;
    EXPECT_EQ(FindTreeItemByPath(&tree, "Root/Нет"), 0);
    // A path without names selects the control's own root handle, not the "Root" item.
    EXPECT_EQ(FindTreeItemByPath(&tree, "/"), 1000);
    EXPECT_EQ(FindTreeItemByPath(nullptr, "Root"), 0);

    CountingFolders folders;
    Object* f = folders.AddFolder(CStr("Root/Бар"));
    // The tree holds no link to this folder; the two meet only through the same path.
    EXPECT_EQ(FindTreeItemForFolder(&tree, f), bar);
    EXPECT_EQ(FindTreeItemForFolder(&tree, nullptr), 0);

    // (15, 27) becomes (5, 7), the one point where HitTest reports an item.
    EXPECT_EQ(HitTestTreeAt(&tree, 15, 27), 2) << "parent coordinates are converted first";
    tree.hasParent = false;
    EXPECT_EQ(HitTestTreeAt(&tree, 15, 27), 0);
}

}  // namespace
