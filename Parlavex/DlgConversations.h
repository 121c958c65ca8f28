#pragma once
// CDlgConversations: the reply page, the first tab of the main dialog. The
// designers see every reply of one replies file as a tree grouped in
// folders, edit one reply at a time, change the tree's structure with its
// commands, drag and drop and the page's one-reply clipboard, open and save
// the file and check the syntax of the two scripts.
//
// Index:
//   DlgConversations.cpp           start-up, layout, selection display
//   DlgConversations_tree.cpp      building the tree from the model
//   DlgConversations_edit.cpp      change tracking, apply, default names
//   DlgConversations_commands.cpp  context menu, keys, add and delete
//   DlgConversations_drag.cpp      drag and drop
//   DlgConversations_paste.cpp     clipboard and paste
//   DlgConversations_files.cpp     files, the save question, syntax check
//   DlgConversations_resources.cpp template 102, menu 139, the tree's icons
//
// Ownership and lifetimes: the replies, their folders and the file name
// belong to the reply manager the page is given (the application's for the
// editor), which outlives the page. Tree items hold either the folder mark
// FOLDER_ITEM_DATA or a pointer to the manager's reply; every structural
// change of the model ends with RefillTree, so no item outlives its reply.
// The clipboard reply is the page's own copy and never a reply of the model.
//
// Errors reach the user as message boxes (refusals "Ошибка" or
// "Неподдерживаемая операция" with the error icon); the model logs its own
// refusals. Nothing here throws.
#include "FolderList.h"
#include "PvRepliesManager.h"
#include "ReplyPageIds.h"
#include "TreeCtrlFolderTree.h"
#include "mfc/mfc.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class CDlgConversations;

// The reply folder list's dialogs: the new-name dialog and message boxes
// owned by the page.
class ReplyFolderUi : public FolderUi
{
public:
    explicit ReplyFolderUi(CWnd* owner) : m_owner(owner) {}
    int AskName(const CStr& caption, const CStr& defaultName, CStr& entered) override;
    void ShowMessage(const CStr& text, const CStr& caption, unsigned icon) override;

private:
    CWnd* m_owner;
};

class CDlgConversations : public CDialog
{
public:
    enum { IDD = IDD_REPLY_PAGE };
    enum { MODE_CHILD = 0, MODE_NEXT = 1 };
    // Picture indices of the tree's image list.
    enum
    {
        IMAGE_PLAYER = 0,
        IMAGE_NPC = 1,
        IMAGE_PLAYER_LOOP = 2,
        IMAGE_NPC_LOOP = 3,
        IMAGE_FOLDER = 4,
        IMAGE_FOLDER_OPEN = 5,
        IMAGE_DRAG_OFFSET = 6,
    };

    // The editor's page, over the application's reply manager.
    CDlgConversations();
    // A page over any reply manager (the tests' own).
    explicit CDlgConversations(PvRepliesManager& replies);
    ~CDlgConversations() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void DoDataExchange(CDataExchange* dx) override;

    // ---- tree display -----------------------------------------------------
    void ResetPage();
    void RefillTree();
    // Gives every folder item under parent the picture of its state, open
    // while expanded; a refill expands folders with the tree's events off.
    void ShowFolderStates(HTREEITEM parent);
    HTREEITEM AddFolderToTree(Object* folder);
    HTREEITEM AddReplyToTree(PvReply* reply, HTREEITEM parent);
    bool IsLoopedAt(const PvReply* reply, HTREEITEM item);
    void ShowReply(const PvReply* reply, bool editable);
    void ClearReplyEdits();

    // ---- editing ----------------------------------------------------------
    void SetModified(bool modified);
    bool ApplyEdits();
    bool ApplyToReply();
    bool CheckNameUnique(PvReply* reply, const CStr& name);
    bool StoreReplyEdits(PvReply* reply);
    // Every item below start (the whole tree for null) that shows the reply,
    // depth first.
    void CollectOccurrences(PvReply* reply, HTREEITEM start, std::vector<HTREEITEM>& items);
    void RefreshOccurrenceTexts(const std::vector<HTREEITEM>& items);
    int NextDefaultNameNumber();
    CStr DefaultNameForNewReply(int role);

    // ---- tree commands ----------------------------------------------------
    bool IsCommandEnabled(UINT command);
    bool AddPlayerReply(int mode, PvReply* pasted);
    bool AddNpcReply(int mode, PvReply* pasted);
    HTREEITEM CreateReply(int role, HTREEITEM item);
    bool InsertReply(int role, HTREEITEM item, PvReply* pasted);
    HTREEITEM AddReplyUnder(PvReply* reply, const CStr& name, HTREEITEM item);
    HTREEITEM LinkReplyUnder(PvReply* reply, HTREEITEM item);
    void SetReplyFolderFromItem(PvReply* reply, HTREEITEM item);
    void RemoveMissingNextReplies(PvReply* reply);
    bool DeleteOccurrence(PvReply* reply, const CStr& parentName, bool ask, bool looped);
    void DeleteSelectedReply();
    void DeleteFolder();

    // ---- drag and drop ----------------------------------------------------
    void EndDrag();
    CStr MoveFolder(Object* folder, Object* target);
    CStr CopyFolder(Object* folder, Object* target);
    CStr MoveReplyToFolder(HTREEITEM item, Object* target);
    CStr CopyReplyToFolder(HTREEITEM item, Object* target);
    CStr MoveReplyUnderReply(HTREEITEM item, HTREEITEM target);
    CStr CopyReplyUnderReply(HTREEITEM item, HTREEITEM target);
    bool AskNewReplyName(int role, PvReply* parent, CStr& name);

    // ---- clipboard --------------------------------------------------------
    void SetClipboard(const PvReply* reply);
    void PasteFromClipboard(int mode);
    bool OverwriteReply(PvReply* target, const PvReply* source);
    bool OverwriteAndRefill(PvReply* target, const PvReply* source);
    bool CopyReplyFields(PvReply* target, const PvReply* source);

    // ---- files ------------------------------------------------------------
    // True when the caller may go on and lose the current data.
    bool AskSaveChanges();
    bool LoadFile(bool reload);
    bool SaveFile(bool useCurrentName);

    // ---- state, for the main dialog and the tests -------------------------
    PvRepliesManager& GetReplies() { return m_Replies; }
    CTreeCtrl& GetTree() { return m_Tree; }
    bool IsEdited() const { return m_Edited; }
    bool IsModified() const { return m_Modified; }
    const PvReply& GetClipboard() const { return m_Clipboard; }
    bool IsDragging() const { return m_DragItem != nullptr; }
    int GetNextNameNumber() const { return m_NextNameNumber; }
    const CStr& GetPlayerNameTemplate() const { return m_PlayerNameTemplate; }
    const CStr& GetNpcNameTemplate() const { return m_NpcNameTemplate; }
    // The reply an item shows; null for a folder item, no item or no reply.
    PvReply* ReplyOf(HTREEITEM item);
    bool IsFolderItem(HTREEITEM item);

protected:
    const mfc::MessageMap* GetMessageMap() const override;

    void OnSize(UINT type, int cx, int cy) override;
    void OnContextMenu(CWnd* window, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnCaptureChanged(CWnd* wnd) override;
    void OnDestroy() override;

    // Tree notifications.
    void OnTvnSelchangedTree(NMHDR* hdr, LRESULT* result);
    void OnTvnSelchangingTree(NMHDR* hdr, LRESULT* result);
    void OnTvnItemexpandedTree(NMHDR* hdr, LRESULT* result);
    void OnTvnKeydownTree(NMHDR* hdr, LRESULT* result);
    void OnTvnBegindragTree(NMHDR* hdr, LRESULT* result);
    void OnEnChangeReplyField();

    // Buttons.
    void OnBnClickedOpen();
    void OnBnClickedReload();
    void OnBnClickedNewFile();
    void OnBnClickedSave();
    void OnBnClickedSaveAs();
    void OnBnClickedApply();
    void OnBnClickedOptions();
    void OnBnClickedExit();
    void OnBnClickedCheckResultSyntax();
    void OnBnClickedCheckConditionSyntax();

    // Menu commands.
    void OnAddChildPlayerReply();
    void OnAddChildNpcReply();
    void OnAddNextPlayerReply();
    void OnAddNextNpcReply();
    void OnAddFolder();
    void OnRenameFolder();
    void OnDelete();
    void OnCopy();
    void OnCut();
    void OnPaste();
    void OnPasteAsNext();

private:
    // What a fill of the whole tree keeps so that each reply is placed in
    // constant time: what the model's lookups by name would answer, worked
    // out once per fill (the model does not change during a fill). A reply
    // is known by its place in the model's list, an index into replies, so
    // the walk looks nothing up by pointer, and each reply's fields are read
    // from the model once, into one flat record. The fill walks the folders
    // depth first, so a reply shown since a folder's fill began is shown
    // below that folder: each reply keeps the tick of its last showing, each
    // folder being filled the tick at which it began.
    struct FillReply
    {
        PvReply* reply = nullptr;
        const char* name = nullptr;  // the reply's name bytes, which stay put during the fill
        size_t nameLength = 0;
        size_t nameHash = 0;
        const char* text = nullptr;  // the reply's text, as its items show it
        const Object* folder = nullptr;
        ReplyRole role = ROLE_INVALID;
        uint32_t named = 0;        // the first reply of its name, as FindReply finds it
        uint32_t firstNext = 0;    // its following list in FillState::following: names
        uint32_t nextCount = 0;    //   resolved, unknown names left out
        uint32_t firstParent = 0;  // the folders of the replies naming it, in
        uint32_t parentCount = 0;  //   FillState::parentFolders (for the first of a name)
        uint32_t searched = 0;     // the last reachability search that met it
        unsigned long long lastShown = 0;
        bool valid = false;
    };
    static constexpr uint32_t kNoFillReply = 0xFFFFFFFFu;
    // AddReplyItems's walk: the chain of replies it has shown, each with
    // its parent's link, and the replies still to show.
    struct WalkLink
    {
        const PvReply* reply;
        int up;  // index of the parent's link, -1 for the first item
    };
    struct WalkStep
    {
        PvReply* reply;
        uint32_t index;  // in the fill's records
        HTREEITEM parent;
        int link;  // the parent's link
    };
    struct FillState
    {
        std::vector<FillReply> replies;  // in the model's list order
        std::vector<uint32_t> following;
        std::vector<const Object*> parentFolders;
        // Open addressing on the name's hash: a reply's index + 1, 0 free.
        std::vector<uint32_t> nameSlots;
        std::unordered_map<const Object*, std::vector<uint32_t>> byFolder;
        unsigned long long clock = 0;
        uint32_t searches = 0;
        std::vector<std::pair<HTREEITEM, unsigned long long>> folders;
        // Room for every walk of the fill, taken once.
        std::vector<WalkLink> chain;
        std::vector<WalkStep> steps;

        // The first reply of the name, kNoFillReply when none has it.
        uint32_t Find(const char* name, size_t length, size_t hash) const;
        uint32_t Find(const CStr& name) const;
    };
    void BuildFillState(FillState& fill);
    PvReply* ResolveName(const CStr& name);
    // The model's IsReachable (the reply's name met again following the
    // lists), from the fill's records.
    bool FillReachesItself(uint32_t index);
    // AddReplyToTree; during a fill, index is the reply's place in the
    // fill's records.
    HTREEITEM AddReplyItems(PvReply* reply, HTREEITEM parent, uint32_t index);

    HTREEITEM RootFolderItem();
    Object* FolderOfItem(HTREEITEM item);
    CStr ItemPath(HTREEITEM item);
    CStr ItemFolderPath(HTREEITEM item);
    HTREEITEM FindItemByPath(const CStr& path);
    HTREEITEM FindItemForFolder(const Object* folder);
    bool OccursBelowFolderItem(const PvReply* reply, HTREEITEM folderItem, uint32_t index);
    bool BelongsAtFolderRoot(PvReply* reply, HTREEITEM folderItem, uint32_t index);
    HTREEITEM InsertReplyItem(PvReply* reply, HTREEITEM parent, bool looped, uint32_t index);
    bool IsLoopedItem(HTREEITEM item);
    // One step of DeleteOccurrence: the reply leaves the model or only the
    // parent; answers what follows it and under which name to cut it.
    // startFolder is the reply's folder when the delete began.
    bool DeleteOneOccurrence(PvReply* reply, Object* startFolder, const CStr& parentName, bool looped,
                             CStr& shownName, std::vector<CStr>& next, bool& goOn);
    bool InsertPastedReply(HTREEITEM item, PvReply* pasted);
    bool IsLiveFolder(const Object* folder) const;
    CStr FormatDefaultName(int role, int number) const;
    void BeginDragImage(HTREEITEM item, CPoint treePoint);
    CPoint ToDragImagePoint(CPoint pageClient);
    CStr DropOnto(HTREEITEM dragged, HTREEITEM target, bool copy);
    void Refuse(const char* text);
    void CheckSyntax(const CStr& text);
    void ShowFileName();
    int Ask(const CStr& text, const char* caption, UINT type);

    PvRepliesManager& m_Replies;

    // Bound controls.
    CButton m_SaveButton;
    CButton m_SaveAsButton;
    CTreeCtrl m_Tree;
    CRichEditCtrl m_TextEdit;
    CRichEditCtrl m_ResultEdit;
    CRichEditCtrl m_ConditionEdit;
    CEdit m_NameEdit;
    CEdit m_RoleEdit;
    CButton m_ApplyButton;
    CButton m_ReloadButton;
    CEdit m_FileNameEdit;

    CImageList m_Images;
    bool m_Edited = false;
    bool m_Modified = false;
    int m_NextNameNumber = 0;
    CStr m_PlayerNameTemplate;
    CStr m_NpcNameTemplate;
    PvReply m_Clipboard;
    bool m_TreeEventsEnabled = true;
    HTREEITEM m_DragItem = nullptr;
    CImageList* m_DragImage = nullptr;

    TreeCtrlFolderTree m_TreePaths;
    ReplyFolderUi m_FolderUi;
    FillState* m_Fill = nullptr;
    bool m_Dropping = false;
    bool m_CursorHidden = false;
};
