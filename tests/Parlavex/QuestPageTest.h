#pragma once
// The quest page built on the facade alone: a visible host window with the
// page as its child, the editor's quest manager as g_QuestManager, its own
// information manager, and a scripted user who answers every message box and
// file dialog. Tests drive the page by control id and check the controls and
// the model.
#include "DlgQuests.h"
#include "ModelTest.h"
#include "support/TestSupport.h"

#include "mfc/ScriptedResponder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test {

inline std::string SampleData(const std::string& name)
{
    return std::string(PV_TEST_DATA) + "/../../sample/data/" + name;
}

inline std::string PageData(const std::string& name)
{
    return std::string(PV_TEST_DATA) + "/questpage/" + name;
}

class QuestPage : public ::testing::Test
{
protected:
    enum { kHost = 990 };

    void SetUp() override
    {
        mfc::ClearResources();
        RegisterDlgQuestsResources();
        mfc::DialogTemplate host;
        host.id = kHost;
        host.caption = "Host";
        host.cx = 560;
        host.cy = 400;
        host.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        mfc::RegisterDialog(host);
        ASSERT_TRUE(m_host.Create(kHost));
        m_host.ShowWindow(SW_SHOW);
        page = std::make_unique<CDlgQuests>(&infos);
        ASSERT_TRUE(page->Create(CDlgQuests::IDD, &m_host));
        page->ShowWindow(SW_SHOW);
        // Folder names come from a script; the page's own dialogs stay at
        // hand for the tests of them.
        pageFolderUi = scope.manager.GetFolderList()->GetUi();
        scope.manager.GetFolderList()->SetUi(&folderUi);
    }

    void TearDown() override
    {
        page.reset();
        m_host.DestroyWindow();
        scope.manager.GetFolderList()->SetUi(nullptr);
        for (const std::string& fault : user.faults())
            ADD_FAILURE() << "unexpected user interaction: " << fault;
    }

    // ---- the page's controls

    CWnd& Item(int id) { return *page->GetDlgItem(id); }
    CComboBox& Combo(int id) { return static_cast<CComboBox&>(Item(id)); }
    CButton& Button(int id) { return static_cast<CButton&>(Item(id)); }
    CTreeCtrl& Tree() { return page->GetTree(); }
    std::string Text(int id) { return GetWindowTextCStr(&Item(id)).c_str(); }
    bool Enabled(int id) { return Item(id).IsWindowEnabled() != FALSE; }
    bool Checked(int id) { return Button(id).GetCheck() == BST_CHECKED; }

    std::vector<std::string> ComboItems(int id)
    {
        std::vector<std::string> out;
        for (const CStr& s : GetComboItemTexts(&Combo(id)))
            out.push_back(s.c_str());
        return out;
    }

    // The user replaces the whole text of an edit or of a combo's field.
    bool Retype(int id, const char* text)
    {
        CWnd& control = Item(id);
        if (!mfc::user::Focus(control))
            return false;
        if (auto* edit = dynamic_cast<CEdit*>(&control))
            edit->SetSel(0, -1);
        else if (auto* combo = dynamic_cast<CComboBox*>(&control))
            combo->SetEditSel(0, -1);
        // Deleting the selection first also covers an empty new text.
        mfc::user::PressKey(control, VK_DELETE);
        return mfc::user::Type(control, text);
    }
    bool Click(int id) { return mfc::user::Click(Button(id)); }
    bool Pick(int id, const char* text)
    {
        CComboBox& combo = Combo(id);
        int index = combo.FindStringExact(-1, text);
        return index >= 0 && mfc::user::PickComboItem(combo, index);
    }

    // ---- the tree

    HTREEITEM ItemAt(const std::string& path)
    {
        return reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(FindTreeItemByPath(&view, path.c_str())));
    }
    std::string SelectedPath()
    {
        HTREEITEM item = Tree().GetSelectedItem();
        return item ? GetTreeItemPath(&view, reinterpret_cast<intptr_t>(item)).c_str() : "";
    }
    // The user opens the item's ancestors and clicks it.
    bool Select(const std::string& path)
    {
        HTREEITEM item = ItemAt(path);
        if (!item)
            return false;
        std::vector<HTREEITEM> up;
        for (HTREEITEM p = Tree().GetParentItem(item); p; p = Tree().GetParentItem(p))
            up.push_back(p);
        for (auto it = up.rbegin(); it != up.rend(); ++it)
            if (!(Tree().GetItemState(*it, TVIS_EXPANDED) & TVIS_EXPANDED))
                mfc::user::ClickTreeButton(Tree(), *it);
        return mfc::user::ClickTreeItem(Tree(), item);
    }
    // The children's texts of the item at a path ("" for the top level).
    std::vector<std::string> Children(const std::string& path)
    {
        std::vector<std::string> out;
        HTREEITEM parent = path.empty() ? TVI_ROOT : ItemAt(path);
        for (HTREEITEM c = Tree().GetChildItem(parent); c; c = Tree().GetNextSiblingItem(c))
            out.push_back(Tree().GetItemText(c).GetString());
        return out;
    }

    // ---- files

    // Opens both files through the page's prompts; an empty name cancels
    // that prompt.
    bool Open(const std::string& quests, const std::string& info)
    {
        if (quests.empty())
            user.CancelFileDialog();
        else
            user.ChooseFile(quests.c_str());
        if (!quests.empty())
        {
            if (info.empty())
                user.CancelFileDialog();
            else
                user.ChooseFile(info.c_str());
        }
        return mfc::user::Click(Button(1000));
    }
    // The sample files are opened from copies: a save by the page (or by a
    // test gone wrong) never reaches the shipped working folder.
    std::string SampleCopy(const std::string& name)
    {
        std::string copy = m_work.file(name);
        if (test::ReadFile(copy).empty())
            test::WriteFile(copy, test::ReadFile(SampleData(name)));
        return copy;
    }
    void OpenSample()
    {
        ASSERT_TRUE(Open(SampleCopy("quests.xml"), SampleCopy("questinfo.xml")));
    }

    PvQuestManager& Quests() { return scope.manager; }
    PvQuest* FindQuest(const char* name) { return scope.manager.FindQuestByName(name); }

    void ExpectModelValid()
    {
        CStr why;
        EXPECT_TRUE(scope.manager.Validate(&why)) << why.c_str();
        EXPECT_TRUE(Tree().Validate());
    }

    // The texts of the message boxes shown since the last call.
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> out;
        for (size_t i = m_seenBoxes; i < user.messageBoxes().size(); ++i)
            out.push_back(user.messageBoxes()[i].text);
        m_seenBoxes = user.messageBoxes().size();
        return out;
    }
    std::string LastCaption() { return user.messageBoxes().empty() ? "" : user.messageBoxes().back().caption; }

    QuestScope scope;
    PvQuestInfoManager infos;
    ScriptedUi folderUi;
    FolderUi* pageFolderUi = nullptr;
    mfc::ScriptedResponder user;

private:
    class View : public FolderTree
    {
    public:
        explicit View(QuestPage& t) : m_t(t) {}
        TreeItem GetRootItem() override { return Handle(TVI_ROOT); }
        TreeItem GetParentItem(TreeItem i) override { return Handle(m_t.Tree().GetParentItem(Item(i))); }
        TreeItem GetChildItem(TreeItem i) override { return Handle(m_t.Tree().GetChildItem(Item(i))); }
        TreeItem GetNextSiblingItem(TreeItem i) override { return Handle(m_t.Tree().GetNextSiblingItem(Item(i))); }
        CStr GetItemText(TreeItem i) override { return m_t.Tree().GetItemText(Item(i)).GetString(); }
        long long GetItemData(TreeItem i) override
        {
            return static_cast<long long>(static_cast<intptr_t>(m_t.Tree().GetItemData(Item(i))));
        }
        TreeItem HitTest(int, int) override { return 0; }
        bool ParentToTreeClient(int&, int&) override { return false; }

    private:
        static TreeItem Handle(HTREEITEM h) { return reinterpret_cast<intptr_t>(h); }
        static HTREEITEM Item(TreeItem i) { return reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(i)); }
        QuestPage& m_t;
    };

    size_t m_seenBoxes = 0;
    CDialog m_host{kHost};
    test::TempDir m_work;

protected:
    View view{*this};
    std::unique_ptr<CDlgQuests> page;
};

}  // namespace test
