// The reply page's tree: how the model is shown, loops, the selection kept
// over a refill, what a selected item shows, and the resize layout.
#include "ReplyPageTest.h"

#include "DlgQuests.h"
#include "EditorResources.h"
#include "ModelTest.h"
#include "ReplyPageIds.h"

#include "core/Random.h"
#include "mfc/User.h"

#include <deque>

using namespace replytest;

namespace {

typedef std::vector<std::string> Lines;

class ReplyTree : public ReplyPageTest
{
};

TEST_F(ReplyTree, AFreshPageShowsTheRootFolderAloneWithTheFileButtonsOff)
{
    EXPECT_EQ(Dump(), Lines({"Root 4"}));
    EXPECT_FALSE(Ctl(IDC_SAVE).IsWindowEnabled());
    EXPECT_FALSE(Ctl(IDC_APPLY).IsWindowEnabled());
    EXPECT_FALSE(Ctl(IDC_RELOAD).IsWindowEnabled());
    EXPECT_TRUE(Ctl(IDC_SAVE_AS).IsWindowEnabled());
    EXPECT_EQ(Text(IDC_FILE_NAME), "");
    for (int id : {IDC_TEXT, IDC_CONDITION, IDC_RESULT, IDC_NAME, IDC_ROLE})
        EXPECT_FALSE(Ctl(id).IsWindowEnabled()) << id;
}

TEST_F(ReplyTree, TheSampleFileShowsFoldersFirstEachDialogueUnderItsOpeningAndLoopsAsLeaves)
{
    OpenPath(SamplePath());
    // 0 PLAYER, 1 NPC, 3 NPC shown as a loop, 4 folder. common_later has a
    // parent in its own folder and others elsewhere, so it stands only under
    // its parents; common_bye's parents all lie in other folders.
    const Lines expected = {
        "Root 4",
        "  Бар 4",
        "    bar_hello 1",
        "      bar_ask_work 0",
        "        bar_work_offer 1",
        "          bar_work_accept 0",
        "            common_later 1",
        "          bar_work_decline 0",
        "            bar_hello 3",
        "      bar_caravan_report 0",
        "        bar_caravan_thanks 1",
        "          common_bye 0",
        "            common_later 1",
        "      common_bye 0",
        "        common_later 1",
        "  Мастерская 4",
        "    mech_hello 1",
        "      mech_repair 0",
        "        mech_repair_done 1",
        "          mech_hello 3",
        "      mech_carb_ask 0",
        "        mech_carb_info 1",
        "          common_bye 0",
        "            common_later 1",
        "      mech_carb_done 0",
        "        common_later 1",
        "      common_bye 0",
        "        common_later 1",
        "  common_bye 0",
        "    common_later 1",
    };
    EXPECT_EQ(Dump(), expected);
    // Items show the reply's text and carry the reply itself.
    HTREEITEM hello = Must("Root/Бар/bar_hello");
    EXPECT_EQ(std::string(Tree().GetItemText(hello).GetString()), Reply("bar_hello")->GetText().c_str());
    EXPECT_EQ(page->ReplyOf(hello), Reply("bar_hello"));
    EXPECT_EQ(static_cast<LONG_PTR>(Tree().GetItemData(Must("Root/Бар"))), FOLDER_ITEM_DATA);
    EXPECT_EQ(Text(IDC_FILE_NAME), SamplePath());
    EXPECT_TRUE(Ctl(IDC_RELOAD).IsWindowEnabled());
    EXPECT_FALSE(Ctl(IDC_SAVE).IsWindowEnabled());
    EXPECT_TRUE(Tree().Validate());
}

struct ShapeCase
{
    const char* what;
    std::vector<Row> rows;
    Lines tree;
};

class TreeShapes : public ReplyPageTest, public ::testing::WithParamInterface<ShapeCase>
{
};

TEST_P(TreeShapes, FillsAsTheRulesSay)
{
    Open(GetParam().rows);
    EXPECT_EQ(Dump(), GetParam().tree) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    ReplyTree, TreeShapes,
    ::testing::Values(
        ShapeCase{"a two-reply loop in one folder: A at the root, B under it, A again as a looped leaf",
                  {{"Root/F", "A", "NPC", "B"}, {"Root/F", "B", "PLAYER", "A"}},
                  {"Root 4", "  F 4", "    A 1", "      B 0", "        A 3"}},
        ShapeCase{"a reply whose only parent lies in another folder stands in both",
                  {{"Root/F", "P", "NPC", "C"}, {"Root/G", "C", "PLAYER", ""}},
                  {"Root 4", "  F 4", "    P 1", "      C 0", "  G 4", "    C 0"}},
        ShapeCase{"a name of no reply in a following list adds nothing",
                  {{"Root", "A", "NPC", "ghost B"}, {"Root", "B", "PLAYER", ""}},
                  {"Root 4", "  A 1", "    B 0"}},
        ShapeCase{"a looped PLAYER reply gets its loop picture",
                  {{"Root", "N", "NPC", "P"}, {"Root", "P", "PLAYER", "Q"}, {"Root", "Q", "NPC", "P"}},
                  {"Root 4", "  N 1", "    P 0", "      Q 1", "        P 2"}},
        ShapeCase{"sub-folders stand before the replies and keep their order",
                  {{"Root", "R", "NPC", ""}, {"Root/B", "X", "NPC", ""}, {"Root/A", "Y", "NPC", ""}},
                  {"Root 4", "  B 4", "    X 1", "  A 4", "    Y 1", "  R 1"}}));

TEST_F(ReplyTree, ARefillSelectsTheFirstItemWhosePathOfTextsMatches)
{
    Open({{"Root", "N", "NPC", "P1 P2"},
          {"Root", "P1", "PLAYER", "", "Да"},
          {"Root", "P2", "PLAYER", "", "Да"}});
    ASSERT_TRUE(Select("Root/N/P2"));
    page->RefillTree();
    EXPECT_EQ(NamePath(Tree().GetSelectedItem()), "Root/N/P1");
    // The refilled selection shows nothing until the user picks an item.
    EXPECT_EQ(Text(IDC_NAME), "");
    EXPECT_FALSE(Ctl(IDC_TEXT).IsWindowEnabled());
}

TEST_F(ReplyTree, ARefillWhoseSelectionIsGoneSelectsItsParent)
{
    Open({{"Root", "N", "NPC", "P"}, {"Root", "P", "PLAYER", ""}});
    ASSERT_TRUE(Select("Root/N/P"));
    Reply("P")->SetText("другой текст");
    page->RefillTree();
    EXPECT_EQ(NamePath(Tree().GetSelectedItem()), "Root/N");
}

TEST_F(ReplyTree, SelectingShowsTheReplyAndALoopedOccurrenceReadOnly)
{
    Open({{"Root/F", "A", "NPC", "B", "Привет", "x > 1", "y = 2"}, {"Root/F", "B", "PLAYER", "A", "Пока"}});
    struct Case
    {
        const char* path;
        bool editable;
    };
    for (const Case& c : {Case{"Root/F/A", true}, Case{"Root/F/A/B/A", false}})
    {
        ASSERT_TRUE(Select(c.path)) << c.path;
        EXPECT_EQ(Text(IDC_TEXT), "Привет");
        EXPECT_EQ(Text(IDC_CONDITION), "x > 1");
        EXPECT_EQ(Text(IDC_RESULT), "y = 2");
        EXPECT_EQ(Text(IDC_NAME), "A");
        EXPECT_EQ(Text(IDC_ROLE), "NPC");
        for (int id : {IDC_TEXT, IDC_CONDITION, IDC_RESULT, IDC_NAME})
            EXPECT_EQ(Ctl(id).IsWindowEnabled() != FALSE, c.editable) << c.path << " " << id;
        EXPECT_FALSE(Ctl(IDC_ROLE).IsWindowEnabled());
        // Filling the fields is no edit.
        EXPECT_FALSE(page->IsEdited());
        EXPECT_FALSE(Ctl(IDC_APPLY).IsWindowEnabled());
    }
    ASSERT_TRUE(Select("Root/F"));
    EXPECT_EQ(Text(IDC_TEXT), "");
    EXPECT_EQ(Text(IDC_NAME), "");
    EXPECT_EQ(Text(IDC_ROLE), "");
    for (int id : {IDC_TEXT, IDC_CONDITION, IDC_RESULT, IDC_NAME, IDC_ROLE})
        EXPECT_FALSE(Ctl(id).IsWindowEnabled()) << id;
}

TEST_F(ReplyTree, AFolderShowsItsOpenPictureWhileExpanded)
{
    Open({{"Root/F", "A", "NPC", ""}});
    HTREEITEM folder = Must("Root/F");
    Tree().EnsureVisible(folder);
    ASSERT_TRUE(mfc::user::ClickTreeButton(Tree(), folder));
    int image = -1, selected = -1;
    Tree().GetItemImage(folder, image, selected);
    EXPECT_EQ(image, CDlgConversations::IMAGE_FOLDER_OPEN);
    EXPECT_EQ(selected, CDlgConversations::IMAGE_FOLDER_OPEN);
    ASSERT_TRUE(mfc::user::ClickTreeButton(Tree(), folder));
    Tree().GetItemImage(folder, image, selected);
    EXPECT_EQ(image, CDlgConversations::IMAGE_FOLDER);
}

// Both pages' resources are registered, as the editor does, and the quest
// page is made before the reply page's tree is rebuilt: an expanded folder
// still shows the reply page's open-folder picture.
TEST_F(ReplyTree, AnExpandedFolderShowsTheOpenFolderPictureBesideTheQuestPage)
{
    mfc::ClearResources();
    RegisterDlgConversationsResources();
    ASSERT_NE(mfc::IconImage(mfc::FindIcon(IDI_FOLDER_OPEN)), nullptr);
    const mfc::Image open = *mfc::IconImage(mfc::FindIcon(IDI_FOLDER_OPEN));
    const mfc::Image closed = *mfc::IconImage(mfc::FindIcon(IDI_FOLDER));

    page->DestroyWindow();
    mfc::ClearResources();
    RegisterEditorResources();
    test::QuestScope scope;
    PvQuestInfoManager infos;
    CDlgQuests questPage(&infos);
    ASSERT_TRUE(questPage.Create(CDlgQuests::IDD, &host));
    page.reset(new CDlgConversations(replies));
    ASSERT_TRUE(page->Create(CDlgConversations::IDD, &host));

    Open({{"Root/F", "A", "NPC", ""}});
    ASSERT_TRUE(Select("Root/F/A"));
    page->RefillTree();
    HTREEITEM folder = Must("Root/F");
    ASSERT_TRUE(Tree().GetItemState(folder, TVIS_EXPANDED) & TVIS_EXPANDED);
    int image = -1, selected = -1;
    Tree().GetItemImage(folder, image, selected);
    EXPECT_EQ(image, CDlgConversations::IMAGE_FOLDER_OPEN);
    EXPECT_EQ(selected, CDlgConversations::IMAGE_FOLDER_OPEN);
    CImageList* images = Tree().GetImageList(TVSIL_NORMAL);
    ASSERT_NE(images, nullptr);
    ASSERT_NE(images->GetImage(CDlgConversations::IMAGE_FOLDER_OPEN), nullptr);
    EXPECT_EQ(images->GetImage(CDlgConversations::IMAGE_FOLDER_OPEN)->pixels, open.pixels);
    EXPECT_EQ(images->GetImage(CDlgConversations::IMAGE_FOLDER)->pixels, closed.pixels);
    EXPECT_NE(open.pixels, closed.pixels);
    // The quest page's folders are the same closed folder.
    EXPECT_EQ(mfc::IconImage(mfc::FindIcon(IDI_FOLDER))->pixels, closed.pixels);
    questPage.DestroyWindow();
}

TEST_F(ReplyTree, TheTreeCarriesTheTwelvePictures)
{
    CImageList* images = Tree().GetImageList(TVSIL_NORMAL);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetImageCount(), 12);
    int cx = 0, cy = 0;
    images->GetIconSize(cx, cy);
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
}

TEST_F(ReplyTree, ResizingAndSizingBackPutsEveryControlWhereItStood)
{
    auto rects = [this] {
        std::vector<CRect> out;
        for (int id : {IDC_TREE, IDC_TEXT, IDC_TEXT_LABEL, IDC_FILE_GROUP, IDC_NAME, IDC_RESULT, IDC_CHECK_RESULT,
                       IDC_OPEN})
        {
            CRect r;
            Ctl(id).GetWindowRect(&r);
            page->ScreenToClient(&r);
            out.push_back(r);
        }
        return out;
    };
    CRect client;
    page->GetClientRect(&client);
    const std::vector<CRect> before = rects();
    page->MoveWindow(0, 0, client.Width() + 100, client.Height() + 40);
    const std::vector<CRect> grown = rects();
    // The tree widens and grows, the text field moves down and widens, the
    // right column moves right, the file buttons stay.
    EXPECT_EQ(grown[0].Width(), before[0].Width() + 100);
    EXPECT_EQ(grown[0].Height(), before[0].Height() + 40);
    EXPECT_EQ(grown[1].top, before[1].top + 40);
    EXPECT_EQ(grown[1].Width(), before[1].Width() + 100);
    EXPECT_EQ(grown[2].top, before[2].top + 40);
    EXPECT_EQ(grown[3].Width(), before[3].Width() + 100);
    EXPECT_EQ(grown[4].left, before[4].left + 100);
    EXPECT_EQ(grown[5].left, before[5].left + 100);
    EXPECT_EQ(grown[5].Width(), before[5].Width());
    EXPECT_EQ(grown[6].left, before[6].left + 100);
    EXPECT_EQ(grown[7], before[7]);
    page->MoveWindow(0, 0, client.Width(), client.Height());
    EXPECT_EQ(rects(), before);
}

// Replies as designers write them, drawn from the engine's generator:
// dialogues of twelve under an NPC opening, two blocks to a folder (one
// folder nested), each reply now and then also naming its dialogue's
// opening (a loop), a name no reply has, a reply of the next dialogue in
// another folder (a shared part), or a pair in the root folder that loops
// between themselves. Every odd dialogue holds a second reply of an earlier
// name, and some replies share a text.
struct GeneratedReplies
{
    std::deque<std::string> strings;  // what the rows point into
    std::vector<Row> rows;

    const char* Keep(std::string s)
    {
        strings.push_back(std::move(s));
        return strings.back().c_str();
    }

    explicit GeneratedReplies(unsigned seed)
    {
        EngineSrand(seed);
        const char* folders[] = {"Root", "Root/Бар", "Root/Бар/Подвал", "Root/Мастерская"};
        const int kBlocks = 8, kPerBlock = 12;
        rows.push_back({"Root", "common", "PLAYER", "common_end", "До встречи."});
        rows.push_back({"Root", "common_end", "NPC", "common", "Одинаковый текст"});
        int serial = 0;
        for (int b = 0; b < kBlocks; ++b)
        {
            auto name = [b](int k) { return "b" + std::to_string(b) + "_" + std::to_string(k); };
            // Breadth first: an NPC reply gets two options, an option one answer.
            std::vector<std::vector<std::string>> next(kPerBlock);
            std::vector<bool> npc(kPerBlock, false);
            npc[0] = true;
            for (int k = 1, parent = 0; k < kPerBlock; ++parent)
                for (int c = 0; c < (npc[parent] ? 2 : 1) && k < kPerBlock; ++c, ++k)
                {
                    next[parent].push_back(name(k));
                    npc[k] = !npc[parent];
                }
            for (int k = 0; k < kPerBlock; ++k)
            {
                switch (EngineRand() % 8)
                {
                case 0: next[k].push_back(name(0)); break;
                case 1: next[k].push_back("ghost"); break;
                case 2:
                    if (b + 1 < kBlocks)
                        next[k].push_back("b" + std::to_string(b + 1) + "_" + std::to_string(1 + EngineRand() % 11));
                    break;
                case 3: next[k].push_back("common"); break;
                default: break;
                }
                std::string list;
                for (const std::string& n : next[k])
                    list += (list.empty() ? "" : " ") + n;
                // The second of a name stands in another folder than the
                // first, with a reply that only it names.
                const bool duplicate = b % 2 == 1 && k == kPerBlock - 1;
                if (duplicate)
                    list += (list.empty() ? "" : " ") + name(kPerBlock);
                const char* text = ++serial % 5 == 0 ? "Одинаковый текст" : nullptr;
                const std::string shownName = !duplicate ? name(k) : "b" + std::to_string(b < 2 ? b : b - 2) + "_3";
                rows.push_back({folders[b / 2], Keep(shownName), npc[k] ? "NPC" : "PLAYER", Keep(list),
                                text ? text : Keep("Текст " + name(k))});
                if (duplicate)
                    rows.push_back({folders[b / 2], Keep(name(kPerBlock)), "NPC", "", Keep("Текст " + name(kPerBlock))});
            }
        }
    }
};

class GeneratedTree : public ReplyPageTest, public ::testing::WithParamInterface<unsigned>
{
public:
    // Every item from the top in display order: depth, text, both
    // pictures, the item's data and its state.
    Lines Items()
    {
        Lines out;
        std::vector<std::pair<HTREEITEM, int>> stack;
        for (HTREEITEM i = Tree().GetChildItem(TVI_ROOT); i; i = Tree().GetNextSiblingItem(i))
            stack.insert(stack.begin(), {i, 0});
        while (!stack.empty())
        {
            auto [item, depth] = stack.back();
            stack.pop_back();
            int image = -1, selected = -1;
            Tree().GetItemImage(item, image, selected);
            char data[64];
            snprintf(data, sizeof data, " %d %d %p %x", image, selected,
                     reinterpret_cast<void*>(Tree().GetItemData(item)), Tree().GetItemState(item, 0xFFFF));
            out.push_back(std::string(depth * 2, ' ') + Tree().GetItemText(item).GetString() + data);
            std::vector<HTREEITEM> children;
            for (HTREEITEM c = Tree().GetChildItem(item); c; c = Tree().GetNextSiblingItem(c))
                children.push_back(c);
            for (auto c = children.rbegin(); c != children.rend(); ++c)
                stack.push_back({*c, depth + 1});
        }
        return out;
    }
};

// A refill places each reply through what it works out once for the whole
// fill; adding the root folder outside a refill asks the model's lookups at
// every step. Both must build the same tree.
TEST_P(GeneratedTree, ARefillBuildsWhatTheModelsLookupsBuild)
{
    GeneratedReplies generated(GetParam());
    Open(generated.rows);
    // A file cannot hold a reply without a role, an edit can: such a reply
    // and what follows only it are left out.
    Reply("b5_2")->SetRole(ROLE_INVALID);
    page->RefillTree();
    const Lines filled = Items();
    // Shared parts stand under each of their parents, so the tree holds
    // more items than the file replies; loops end as leaves.
    ASSERT_GT(filled.size(), generated.rows.size());
    EXPECT_TRUE(Tree().Validate());

    Tree().DeleteAllItems();
    ASSERT_NE(page->AddFolderToTree(replies.GetFolderList()->GetRootFolder()), nullptr);
    EXPECT_EQ(Items(), filled);

    // A second refill over the first builds it again.
    page->RefillTree();
    page->RefillTree();
    EXPECT_EQ(Items(), filled);
    EXPECT_TRUE(Tree().Validate());
}

INSTANTIATE_TEST_SUITE_P(ReplyTree, GeneratedTree, ::testing::Values(1u, 7u, 2024u, 31337u));

}  // namespace
