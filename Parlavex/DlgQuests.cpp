// The quest page: set-up, message table, resizing, the quest tree and what
// happens when its selection moves.
#include "DlgQuests.h"

#include "EditorApp.h"

#include "core/Log.h"
#include "core/clazz.h"

namespace {

// The item data of a tree item is either this marker or a quest id, so it alone tells a folder
// from a quest. No quest may have an id equal to it. The cast gives it the type GetItemData
// returns, so the two compare without a sign or width mismatch.
const DWORD_PTR kFolderData = static_cast<DWORD_PTR>(FOLDER_ITEM_DATA);

// The ids of the right-hand column, which moves with the page's right edge.
const int kFirstColumnId = 1221;
// Both ends count, so OnSize shifts all ids from 1221 to 1286 by the same dx. A new control with
// an id in this range moves sideways with no further code, while one outside it, such as 1304 or
// 1308, needs its own line in OnSize.
const int kLastColumnId = 1286;

TreeItem ToTreeItem(HTREEITEM item)
{
    return static_cast<TreeItem>(reinterpret_cast<intptr_t>(item));
}

// A zero TreeItem becomes a null handle, which callers such as RefreshTree and AddFolderToTree
// test for as "no such item".
HTREEITEM ToHandle(TreeItem item)
{
    return reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(item));
}

void AddComboItem(CComboBox& combo, const char* text, int data)
{
    // The data is attached at the index AddString returns, not at an assumed last position,
    // because a sorted combo box may insert the text elsewhere.
    int index = combo.AddString(text);
    combo.SetItemData(index, static_cast<DWORD_PTR>(data));
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and the message table

CDlgQuests::CDlgQuests(PvQuestInfoManager* infos, CWnd* parent)
    : CDialog(IDD, parent), m_infos(infos ? infos : &theApp.m_QuestInfoManager), m_treeView(m_tree), m_folderUi(*this)
{
}

// The quest manager outlives the page, so the page must withdraw the pointer to m_folderUi that
// OnInitDialog gave to the folder list; otherwise the list would keep a pointer into a destroyed
// object. It is withdrawn only while it is still this page's, so that a UI set later by someone
// else stays in place.
CDlgQuests::~CDlgQuests()
{
    delete m_dragImage;
    m_dragImage = nullptr;
    if (PvQuestManager* quests = Quests())
        if (quests->GetFolderList()->GetUi() == &m_folderUi)
            quests->GetFolderList()->SetUi(nullptr);
}

// Ties each control member to its window in the template. The members have no window before this
// runs, and each id must match the one used for the same control in the message table and in
// OnSize.
void CDlgQuests::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 1219, m_tree);
    DDX_Control(dx, 1001, m_save);
    DDX_Control(dx, 1300, m_preview);
    DDX_Control(dx, 1221, m_name);
    DDX_Control(dx, 1235, m_automatic);
    DDX_Control(dx, 1237, m_giveOperator);
    DDX_Control(dx, 1239, m_giveType);
    DDX_Control(dx, 1241, m_precedingQuests);
    DDX_Control(dx, 1243, m_subQuestCondition);
    DDX_Control(dx, 1245, m_checkAll);
    DDX_Control(dx, 1222, m_onTake);
    DDX_Control(dx, 1223, m_onComplete);
    DDX_Control(dx, 1224, m_onFail);
    DDX_Control(dx, 1225, m_onCanBeGiven);
    DDX_Control(dx, 1226, m_briefDiz);
    DDX_Control(dx, 1227, m_fullDiz);
    DDX_Control(dx, 1228, m_literaryDiz);
    DDX_Control(dx, 1259, m_isMainQuest);
    DDX_Control(dx, 1261, m_smallImage);
    DDX_Control(dx, 1263, m_largeImage);
    DDX_Control(dx, 1266, m_hirerName);
    DDX_Control(dx, 1270, m_optional);
    DDX_Control(dx, 1311, m_mutexes);
    DDX_Control(dx, 1312, m_mutexAdd);
    DDX_Control(dx, 1313, m_mutexRemove);
    DDX_Control(dx, 1257, m_coordinates);
    DDX_Control(dx, 1256, m_maps);
    DDX_Control(dx, 1273, m_mapAdd);
    DDX_Control(dx, 1274, m_mapRemove);
    DDX_Control(dx, 1276, m_setCoordinates);
    DDX_Control(dx, 1305, m_reload);
    DDX_Control(dx, 1307, m_questsFileName);
    DDX_Control(dx, 1308, m_infoFileName);
    DDX_Control(dx, 1280, m_targetObj);
    DDX_Control(dx, 1279, m_setTargetObj);
    DDX_Control(dx, 1277, m_coordinatesRadio);
    DDX_Control(dx, 1278, m_targetObjRadio);
    DDX_Control(dx, 1282, m_levels);
    DDX_Control(dx, 1286, m_timeForComplete);
}

const mfc::MessageMap* CDlgQuests::GetMessageMap() const
{
    using namespace mfc;
    typedef CDlgQuests D;
    // Built once, on the first call, and chained to the map of CDialog. Handlers that override
    // virtual methods, such as OnSize or OnContextMenu, have no entry here; the ids in the Command
    // entries at the end arrive as menu commands rather than button clicks.
    static const MessageMap map(CDialog::GetMessageMap(), {
        Clicked(1000, &D::OnBnClickedOpen),
        Clicked(1303, &D::OnBnClickedReadme),
        Notify(TVN_SELCHANGED, 1219, &D::OnTvnSelchangedTree),
        Notify(TVN_SELCHANGING, 1219, &D::OnTvnSelchangingTree),
        Notify(TVN_BEGINDRAG, 1219, &D::OnTvnBegindragTree),
        Notify(TVN_KEYDOWN, 1219, &D::OnTvnKeydownTree),
        Clicked(1270, &D::OnBnClickedOptionalParams),
        Clicked(1304, &D::OnBnClickedApply),
        Clicked(1212, &D::OnBnClickedNewFile),
        Clicked(1001, &D::OnBnClickedSave),
        Clicked(1003, &D::OnBnClickedSaveAs),
        Clicked(1305, &D::OnBnClickedReload),
        Clicked(1275, &D::OnBnClickedExit),
        Clicked(1268, &D::OnBnClickedAddPrecedingQuest),
        Clicked(1269, &D::OnBnClickedRemovePrecedingQuest),
        Clicked(1283, &D::OnBnClickedAddLevel),
        Clicked(1284, &D::OnBnClickedRemoveLevel),
        Clicked(1273, &D::OnBnClickedAddMap),
        Clicked(1274, &D::OnBnClickedRemoveMap),
        Clicked(1276, &D::OnBnClickedSetCoordinates),
        Clicked(1279, &D::OnBnClickedSetTargetObj),
        Clicked(1277, &D::OnBnClickedCoordinatesRadio),
        Clicked(1278, &D::OnBnClickedTargetObjRadio),
        Control(CBN_SELCHANGE, 1256, &D::OnCbnSelchangeMaps),
        Control(CBN_EDITCHANGE, 1256, &D::OnCbnEditchangeMaps),
        Clicked(1312, &D::OnBnClickedAddMutex),
        Clicked(1313, &D::OnBnClickedRemoveMutex),
        Control(CBN_SELCHANGE, 1311, &D::OnCbnSelchangeMutex),
        Control(CBN_EDITCHANGE, 1311, &D::OnCbnEditchangeMutex),
        Command(32809, &D::OnAddQuest),
        Command(32799, &D::OnAddFolder),
        Command(32801, &D::OnRenameFolder),
        Command(32778, &D::OnDelete),
    });
    return &map;
}

PvQuestManager* CDlgQuests::Quests() const
{
    // Null when there is no manager or when it is not a PvQuestManager, so callers test the result
    // before using it.
    return dynamic_cast<PvQuestManager*>(g_QuestManager);
}

QuestFolderList* CDlgQuests::Folders() const
{
    PvQuestManager* quests = Quests();
    return quests ? quests->GetFolderList() : nullptr;
}

int CDlgQuests::Ask(const char* text, const char* caption, UINT type)
{
    return MessageBox(text, caption, type);
}

// ---------------------------------------------------------------------------
// Set-up and resizing

BOOL CDlgQuests::OnInitDialog()
{
    // The base call must come first: it runs DoDataExchange, and every control used below is
    // attached only there.
    CDialog::OnInitDialog();

    // The list must exist before icons are added, and the indexes Add returns are kept for the
    // InsertItem calls. A tree control does not own its normal image list, so the list is a
    // member, declared before m_tree and therefore destroyed after it.
    m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 0);
    m_questImage = m_images.Add(mfc::FindIcon(148));
    m_folderImage = m_images.Add(mfc::FindIcon(142));
    m_thirdImage = m_images.Add(mfc::FindIcon(143));
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);

    // A rich edit control sends change notifications only when its event mask asks for them. The
    // bit is added to the current mask so that events already requested stay on.
    m_preview.SetEventMask(m_preview.GetEventMask() | ENM_CHANGE);

    for (CComboBox* combo : {&m_automatic, &m_checkAll, &m_isMainQuest})
    {
        AddComboItem(*combo, "true", 1);
        AddComboItem(*combo, "false", 0);
    }
    // The loop bounds decide what the user can choose: two operators, three event types and three
    // sub-quest conditions. The number itself becomes the item data, so a further value in the
    // model needs a higher bound here.
    for (int op = 0; op < 2; ++op)
        AddComboItem(m_giveOperator, PvQuestManager::ConditionToGiveOperator2Str(op).c_str(), op);
    for (int type = 0; type < 3; ++type)
        AddComboItem(m_giveType, PvQuestManager::ConditionToGiveType2Str(type).c_str(), type);
    for (int kind = 0; kind < 3; ++kind)
        AddComboItem(m_subQuestCondition, SubQuestsConditionToStr(kind).c_str(), kind);
    for (CComboBox* combo :
         {&m_automatic, &m_giveOperator, &m_giveType, &m_subQuestCondition, &m_checkAll, &m_isMainQuest})
        combo->SetCurSel(0);

    for (CNotifyingEdit* edit : {&m_name, &m_onTake, &m_onComplete, &m_onFail, &m_onCanBeGiven, &m_briefDiz,
                                 &m_fullDiz, &m_literaryDiz, &m_coordinates, &m_targetObj, &m_smallImage,
                                 &m_largeImage, &m_hirerName, &m_timeForComplete})
        edit->SetPartner(&m_preview);

    // From here until the destructor runs, the folder list holds a pointer into this page.
    if (QuestFolderList* folders = Folders())
        folders->SetUi(&m_folderUi);

    m_optional.SetCheck(BST_CHECKED);
    UpdateMutexButtons();
    UpdateMapControls();
    ClearAll();
    // TRUE lets the dialog give the focus to its first control.
    return TRUE;
}

void CDlgQuests::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // The first size is only a baseline, since there is nothing yet to compare it with. Going from
    // 800x600 to 900x650 later gives dx 100 and dy 50.
    if (!m_sizeKnown)
    {
        m_sizeKnown = true;
        m_size = CSize(cx, cy);
        return;
    }
    // A minimized window reports a size of 0x0. Leaving here without touching m_size keeps the
    // last real size, so restoring an 800x600 page gives a difference of zero instead of pushing
    // the controls 800 units aside.
    if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED)
        return;
    int dx = cx - m_size.cx;
    int dy = cy - m_size.cy;
    for (int id = kFirstColumnId; id <= kLastColumnId; ++id)
        LayoutChildControls(GetDlgItem(id), LAYOUT_MOVE_X, dx, dy);
    LayoutChildControls(GetDlgItem(1300), LAYOUT_MOVE_Y | LAYOUT_GROW_X, dx, dy);
    LayoutChildControls(GetDlgItem(1311), LAYOUT_MOVE_Y | LAYOUT_GROW_X, dx, dy);
    LayoutChildControls(GetDlgItem(1302), LAYOUT_MOVE_Y, dx, dy);
    LayoutChildControls(GetDlgItem(1310), LAYOUT_MOVE_Y, dx, dy);
    // The tree takes up growth in both directions, which is why the controls to its right move by
    // dx and those below it by dy.
    LayoutChildControls(GetDlgItem(1219), LAYOUT_GROW_X | LAYOUT_GROW_Y, dx, dy);
    LayoutChildControls(GetDlgItem(1200), LAYOUT_GROW_X, dx, dy);
    LayoutChildControls(GetDlgItem(1307), LAYOUT_GROW_X, dx, dy);
    LayoutChildControls(GetDlgItem(1308), LAYOUT_MOVE_X, dx, dy);
    LayoutChildControls(GetDlgItem(1304), LAYOUT_MOVE_X, dx, dy);
    LayoutChildControls(GetDlgItem(1312), LAYOUT_MOVE_X | LAYOUT_MOVE_Y, dx, dy);
    LayoutChildControls(GetDlgItem(1313), LAYOUT_MOVE_X | LAYOUT_MOVE_Y, dx, dy);
    // The differences are relative to the previous size, so the new size is stored only after all
    // controls have been laid out with them.
    m_size = CSize(cx, cy);
}

void CDlgQuests::OnLButtonDblClk(UINT flags, CPoint point)
{
    CDialog::OnLButtonDblClk(flags, point);
}

void CDlgQuests::OnNcLButtonDblClk(UINT hitTest, CPoint point)
{
    CDialog::OnNcLButtonDblClk(hitTest, point);
}

// ---------------------------------------------------------------------------
// Tree items and paths

bool CDlgQuests::IsFolderTreeItem(CTreeCtrl& tree, HTREEITEM item)
{
    // Null and TVI_ROOT are ruled out before the data is read, because neither is a real item that
    // carries any. The invisible root therefore does not count as a folder.
    return item && item != TVI_ROOT && tree.GetItemData(item) == kFolderData;
}

CStr CDlgQuests::ItemPath(HTREEITEM item)
{
    // No item gives an empty path, which RefreshTree takes to mean that nothing was selected.
    return item ? GetTreeItemPath(&m_treeView, ToTreeItem(item)) : CStr();
}

CStr CDlgQuests::ItemFolderPath(HTREEITEM item)
{
    return item ? GetTreeItemFolderPath(&m_treeView, ToTreeItem(item)) : CStr();
}

HTREEITEM CDlgQuests::ItemAtPath(const CStr& path)
{
    return ToHandle(FindTreeItemByPath(&m_treeView, path));
}

PvQuest* CDlgQuests::QuestOfItem(HTREEITEM item)
{
    PvQuestManager* quests = Quests();
    // Folders must be turned away here, or their marker would be looked up as a quest id.
    if (!item || !quests || IsFolderTreeItem(m_tree, item))
        return nullptr;
    // Undoes the widening done when the item was inserted: id 42 was stored as an LPARAM of 42 and
    // comes back as 42. Going through the signed intptr_t keeps the sign of the value.
    int id = static_cast<int>(static_cast<intptr_t>(m_tree.GetItemData(item)));
    return dynamic_cast<PvQuest*>(quests->GetQuest(id));
}

PvQuest* CDlgQuests::GetSelectedQuest()
{
    return QuestOfItem(m_tree.GetSelectedItem());
}

HTREEITEM CDlgQuests::LastFolderChild(HTREEITEM parent)
{
    // Visits all direct children, since the last folder is known only at the end. Null means that
    // the parent has no folder child yet.
    HTREEITEM last = nullptr;
    for (HTREEITEM child = m_tree.GetChildItem(parent); child; child = m_tree.GetNextSiblingItem(child))
        if (IsFolderTreeItem(m_tree, child))
            last = child;
    return last;
}

HTREEITEM CDlgQuests::AddFolderToTree(Object* folder)
{
    if (!folder)
    {
        KLOG(LOG_LEVEL_INFO, "CDlgQuests::AddFolderToTree error - cannot add null folder");
        return nullptr;
    }
    const CStr& name = folder->GetName();
    HTREEITEM parentItem = nullptr;
    // The parent's item is searched for in the tree, so a parent must be inserted before its
    // children. A folder without a parent goes to the top level only if it bears a root name;
    // otherwise parentItem stays null and the folder is refused, together with everything below
    // it.
    if (Object* parent = folder->GetParent())
        parentItem = ToHandle(FindTreeItemForFolder(&m_treeView, parent));
    else if (FolderList::IsRootName(name))
        parentItem = TVI_ROOT;
    if (!parentItem)
    {
        KLOG(LOG_LEVEL_INFO, CStr("CDlgQuests::AddFolderToTree error - cannot add folder ") + name + " - null parent");
        return nullptr;
    }
    // Keeps folders ahead of quests under each parent. With folder A and quest q1 already there, a
    // new folder B goes after A and before q1; with only q1 there, TVI_FIRST puts B in front of
    // it.
    HTREEITEM after = LastFolderChild(parentItem);
    HTREEITEM item = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, name.c_str(),
                                       m_folderImage, m_folderImage, 0, 0, static_cast<LPARAM>(FOLDER_ITEM_DATA),
                                       parentItem, after ? after : TVI_FIRST);
    if (!item)
    {
        KLOG(LOG_LEVEL_INFO, CStr("CDlgQuests::AddFolderToTree error - cannot add folder ") + name + " to tree");
        return nullptr;
    }
    // The recursion ignores the result, so a subfolder that fails to go in is logged and its
    // siblings are still added.
    for (Object* child = folder->GetFirstChild(); child; child = child->GetNextSibling())
        AddFolderToTree(child);
    // A parent id of -1 marks a top-level quest. Quests with a parent are left to AddQuestToTree,
    // which puts them below their parent's item; adding them here as well would show them twice.
    if (PvQuestManager* quests = Quests())
        for (PvQuest* quest : quests->GetQuestsInFolder(folder))
            if (quest->GetParentId() == -1)
                AddQuestToTree(quest, item);
    return item;
}

void CDlgQuests::AddQuestToTree(Quest* quest, HTREEITEM item)
{
    // Refuses a sub-quest directly under a folder, the same rule AddFolderToTree applies, so that
    // other callers cannot break it.
    if (!quest || !item || (IsFolderTreeItem(m_tree, item) && quest->GetParentId() != -1))
        return;
    HTREEITEM questItem =
        m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, quest->GetName().c_str(),
                          m_questImage, m_questImage, 0, 0, static_cast<LPARAM>(quest->GetId()), item, TVI_LAST);
    if (!questItem)
        return;
    // The ancestor check starts at questItem itself, so a quest that lists itself is caught too.
    // If quest 5 lists 7 and 7 lists 5, the tree shows 5 with 7 below it and stops, because 5 is
    // found above 7.
    PvQuestManager* quests = Quests();
    // A quest that is its own descendant in broken data would recurse forever.
    for (int id : IdList(quest->GetSubQuestIds()))
        if (Quest* sub = quests ? quests->GetQuest(id) : nullptr)
            if (!IsAncestorItemOf(sub, questItem))
                AddQuestToTree(sub, questItem);
}

bool CDlgQuests::IsAncestorItemOf(const Quest* quest, HTREEITEM item)
{
    // The walk includes the item it starts from and passes over folders, whose data is not an id.
    for (HTREEITEM i = item; i; i = m_tree.GetParentItem(i))
        if (!IsFolderTreeItem(m_tree, i) &&
            static_cast<int>(static_cast<intptr_t>(m_tree.GetItemData(i))) == quest->GetId())
            return true;
    return false;
}

HTREEITEM CDlgQuests::FindTreeItemByQuestId(const Quest* quest, HTREEITEM start)
{
    if (!quest)
        return nullptr;
    // Depth first: each child is tested before its own subtree. A null start searches the whole
    // tree; a given start item is not itself tested, only what lies below it.
    for (HTREEITEM child = m_tree.GetChildItem(start ? start : TVI_ROOT); child;
         child = m_tree.GetNextSiblingItem(child))
    {
        if (!IsFolderTreeItem(m_tree, child) &&
            static_cast<int>(static_cast<intptr_t>(m_tree.GetItemData(child))) == quest->GetId())
            return child;
        if (HTREEITEM found = FindTreeItemByQuestId(quest, child))
            return found;
    }
    return nullptr;
}

void CDlgQuests::RefreshTree()
{
    // DeleteAllItems makes every handle invalid, so the selection is remembered as paths. Both
    // must be read before the deletion.
    HTREEITEM selected = m_tree.GetSelectedItem();
    CStr selectedPath = ItemPath(selected);
    CStr parentPath = selected ? ItemPath(m_tree.GetParentItem(selected)) : CStr();

    m_tree.DeleteAllItems();
    // If nothing can be selected again below, no selection change would empty the controls, and
    // they would go on showing the old quest.
    ClearControls();
    if (QuestFolderList* folders = Folders())
        AddFolderToTree(folders->GetRootFolder());

    HTREEITEM item = selectedPath.empty() ? nullptr : ItemAtPath(selectedPath);
    // Falls back to the parent when the item has gone or has a new name. After quest q1 in folder
    // A is deleted, A becomes selected.
    if (!item && !parentPath.empty())
        item = ItemAtPath(parentPath);
    // Selecting the item notifies OnTvnSelchangedTree, which fills the controls again from the
    // model.
    if (item)
        m_tree.SelectItem(item);

    m_tree.Invalidate();
    // Also covers the case where nothing was selected, in which no notification sets the state of
    // this box.
    m_optional.EnableWindow(GetSelectedQuest() != nullptr);
}

bool CDlgQuests::CanRenameFolder()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    // With no selection the first test already fails, so no path is read for a null item.
    return IsFolderTreeItem(m_tree, item) && !FolderList::IsRootName(ItemFolderPath(item));
}

bool CDlgQuests::CanDelete()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item)
        return false;
    // A quest may be deleted wherever it stands; the root name test applies to folders only.
    if (!IsFolderTreeItem(m_tree, item))
        return true;
    return !FolderList::IsRootName(CStr(m_tree.GetItemText(item).GetString()));
}

// ---------------------------------------------------------------------------
// Selection

void CDlgQuests::OnTvnSelchangedTree(NMHDR* hdr, LRESULT* result)
{
    // Tree notifications pass a larger structure behind the NMHDR pointer. OnTvnSelchangingTree
    // has run before this and has either applied pending edits or held the selection back, so
    // outside a clear the controls may be overwritten here.
    auto* info = reinterpret_cast<NMTREEVIEW*>(hdr);
    HTREEITEM item = info->itemNew.hItem;
    PvQuest* quest = QuestOfItem(item);
    // Cleared for every kind of item: a folder must leave the fields empty, and a quest must not
    // show values left from the one before.
    ClearControls();
    if (quest)
    {
        ShowQuestParams(*quest);
        ShowQuestInfo(*quest);
        m_optional.EnableWindow(TRUE);
    }
    else
        m_optional.EnableWindow(FALSE);
    *result = 0;
}

bool CDlgQuests::IsPageModified()
{
    // The flag stands for changes already in the model; the other two compare the controls with it
    // and find edits not yet applied. They run only when the flag is not set.
    return m_modified || IsQuestModified() || IsQuestInfoModified();
}

void CDlgQuests::OnBnClickedReadme()
{
    static const char kReadme[] =
        "Атрибуты квеста\r\n"
        "\r\n"
        "Subscribe (by_request, automatic, no) - больше не используется, вместо него атрибут Automatic "
        "(true|false, по умолчанию false): с true квест берется автоматически.\r\n"
        "\r\n"
        "SubQuestCondition:\r\n"
        "  and - взяв квест, игрок подписывается на все его подквесты (рекурсивно);\r\n"
        "  or - на подквесты игрок не подписывается;\r\n"
        "  xor - подписка на все подквесты, выполнение одного из них проваливает остальные;\r\n"
        "  chain - подквесты выполняются один за другим (пока не используется).\r\n"
        "\r\n"
        "PrecedingQuests - имена квестов через пробел, от которых зависит, можно ли взять квест.\r\n"
        "\r\n"
        "ConditionToGive - оператор (all или any) и тип события (taken, complete или failed) для "
        "предшествующих квестов; без него квест можно взять с самого начала.\r\n"
        "\r\n"
        "CheckAll (yes или no) - с yes исход квеста определяется, только когда все его подквесты "
        "выполнены или провалены.\r\n"
        "\r\n"
        "OnComplete, OnFail, OnTake, OnCanBeGiven - имена функций скриптов, определенных в "
        "\"QuestStates.lua\", которые вызываются, когда квест выполнен, провален, взят или может быть "
        "дан.\r\n"
        "\r\n"
        "Секция MutuallyExclusives содержит списки взаимоисключающих квестов: выполнение одного из них "
        "проваливает остальные. Каждый элемент mutex имеет атрибут quests, в котором через пробел "
        "перечислены имена взаимоисключающих квестов.";
    // The help text replaces whatever the preview box shows. The box is enabled as well, since it
    // may be disabled when no quest is selected.
    m_preview.SetText(kReadme);
    m_preview.EnableWindow(TRUE);
}
