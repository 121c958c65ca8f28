#pragma once
// The quest page: the second tab of the main dialog, where the designers
// browse the quest tree, edit one quest and its journal information, keep the
// mutually exclusive quest lists, and open and save the quests file and the
// quest-information file.
//
// The page keeps no quest data of its own: the quests, folders and mutex
// groups are the one PvQuestManager behind g_QuestManager, the journal
// information is the application's PvQuestInfoManager (or one a test gives
// the page). Both outlive the page. The main dialog (DlgCommon.h) creates the
// page from template 145 and asks AskSaveChanges before the editor closes;
// the page's Exit button goes to theApp.CloseMainDialog().
//
// Edits in the controls are pending until they are applied (the Apply
// button, a move of the tree selection, a save); additions to the preceding
// quests and levels, the map list, map positions and the optional-information
// box change the model at once. Structural commands change the model first
// and then rebuild the tree from it, keeping the selection by its path of
// item texts. Every change of the model marks the page modified.
//
// Every refusal, warning and question goes to the user as a message box; file
// failures point to the log, where the model wrote the reason. The page writes
// its own tree-building failures to the log.
//
// Sections of the implementation:
//   DlgQuests.cpp           set-up, resizing, the tree, the selection
//   DlgQuests_controls.cpp  the parameter and information controls
//   DlgQuests_apply.cpp     Apply and the validity checks
//   DlgQuests_commands.cpp  context menu, keys, drag and drop
//   DlgQuests_files.cpp     open, reload, new, save, the save question
//   DlgQuests_mutex.cpp     the mutually exclusive quest lists
//   DlgQuests_resources.cpp the page's template, menu and icons

#include "FolderList.h"
#include "KeyUpEdit.h"
#include "NotifyingEdit.h"
#include "PageHelpers.h"
#include "PvQuestInfo.h"
#include "PvQuestManager.h"
#include "TreeCtrlFolderTree.h"
#include "resource.h"

#include "mfc/mfc.h"

#include <cstdint>
#include <vector>

// The names of a space-separated list; runs of spaces and spaces at either
// end give no empty names.
std::vector<CStr> SplitNames(const CStr& text);

// The fields of a quest that the page's controls edit, read back from them;
// everything else of the quest (parent, sub-quests, folder) stays the stored
// quest's. A value of its own, because a Quest belongs to its manager and a
// detached copy would relink the stored quests' dependents.
struct QuestEdit
{
    int id = -1;
    CStr name;
    bool automatic = false;
    ConditionToGive conditionToGive;
    NameList precedingQuests;
    int subQuestsCondition = SUBQUESTS_AND;
    bool checkAll = false;
    CStr onTake;
    CStr onComplete;
    CStr onFail;
    CStr onCanBeGiven;
    int64_t timeForComplete = -1;
    NameList levels;

    static QuestEdit FromQuest(const Quest& quest);
    bool operator==(const QuestEdit& other) const;
    bool operator!=(const QuestEdit& other) const { return !(*this == other); }
    // Stores every field but the id and the name into the quest.
    void StoreFieldsInto(Quest& quest) const;
};

class CDlgQuests : public CDialog
{
public:
    enum { IDD = IDD_DLGQUESTS };

    // The information manager must outlive the page; null takes the
    // application's.
    explicit CDlgQuests(PvQuestInfoManager* infos = nullptr, CWnd* parent = nullptr);
    ~CDlgQuests() override;

    // The save question the main dialog asks before closing: true when the
    // page's data may be dropped.
    bool AskSaveChanges();
    bool SaveFiles(bool useCurrentNames);
    // False when the user cancelled.
    bool LoadFiles(bool reload);
    void ClearAll();

    // The page's data changed since the last load, save or clear, or the
    // controls differ from the stored quest or its information.
    bool IsPageModified();
    bool IsQuestModified();
    bool IsQuestInfoModified();
    bool IsModifiedFlagSet() const { return m_modified; }

    PvQuest* GetSelectedQuest();
    void RefreshTree();
    HTREEITEM AddFolderToTree(Object* folder);
    void AddQuestToTree(Quest* quest, HTREEITEM item);
    HTREEITEM FindTreeItemByQuestId(const Quest* quest, HTREEITEM start);
    bool CanRenameFolder();
    bool CanDelete();
    static bool IsFolderTreeItem(CTreeCtrl& tree, HTREEITEM item);

    // Controls to and from the model.
    void ShowQuestParams(const Quest& quest);
    void ShowQuestInfo(const Quest& quest);
    void ClearControls();
    void EnableQuestControls(bool on);
    void EnableOptionalControls(bool on);
    void UpdateMapControls();
    QuestEdit ReadQuestFromControls();
    PvQuestInfo ReadQuestInfoFromControls();

    bool CheckQuestValid(const QuestEdit& quest);
    bool ApplyQuest();

    void CreateQuest(bool asSubQuest);
    void DeleteFolder();
    void DeleteQuest();
    CStr MoveFolder(Object* folder, Object* target);
    CStr MoveQuestToFolder(PvQuest* quest, Object* folder);
    CStr MoveQuestUnderQuest(PvQuest* quest, PvQuest* target);
    void EndDrag();
    bool IsDragging() const { return m_dragItem != nullptr; }

    void CheckMutexes();
    void UpdateMutexButtons();

    PvQuestInfoManager& GetInfoManager() { return *m_infos; }
    CTreeCtrl& GetTree() { return m_tree; }

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    // Message handlers.
    void OnBnClickedOpen();
    void OnBnClickedReadme();
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnNcLButtonDblClk(UINT hitTest, CPoint point) override;
    void OnContextMenu(CWnd* window, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnTvnSelchangedTree(NMHDR* hdr, LRESULT* result);
    void OnTvnSelchangingTree(NMHDR* hdr, LRESULT* result);
    void OnTvnBegindragTree(NMHDR* hdr, LRESULT* result);
    void OnTvnKeydownTree(NMHDR* hdr, LRESULT* result);
    void OnBnClickedOptionalParams();
    void OnBnClickedApply();
    void OnBnClickedNewFile();
    void OnBnClickedSave();
    void OnBnClickedSaveAs();
    void OnBnClickedReload();
    void OnBnClickedExit();
    void OnBnClickedAddPrecedingQuest();
    void OnBnClickedRemovePrecedingQuest();
    void OnBnClickedAddLevel();
    void OnBnClickedRemoveLevel();
    void OnBnClickedAddMap();
    void OnBnClickedRemoveMap();
    void OnBnClickedSetCoordinates();
    void OnBnClickedSetTargetObj();
    void OnBnClickedCoordinatesRadio();
    void OnBnClickedTargetObjRadio();
    void OnCbnSelchangeMaps();
    void OnCbnEditchangeMaps();
    void OnBnClickedAddMutex();
    void OnBnClickedRemoveMutex();
    void OnCbnSelchangeMutex();
    void OnCbnEditchangeMutex();
    void OnAddQuest();
    void OnAddFolder();
    void OnRenameFolder();
    void OnDelete();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    const mfc::MessageMap* GetMessageMap() const override;

private:
    // The folder list's name dialog and message boxes, owned by the page.
    class FolderDialogs : public FolderUi
    {
    public:
        explicit FolderDialogs(CDlgQuests& page) : m_page(page) {}
        int AskName(const CStr& caption, const CStr& defaultName, CStr& entered) override;
        void ShowMessage(const CStr& text, const CStr& caption, unsigned icon) override;

    private:
        CDlgQuests& m_page;
    };

    PvQuestManager* Quests() const;
    QuestFolderList* Folders() const;
    CStr ItemPath(HTREEITEM item);
    CStr ItemFolderPath(HTREEITEM item);
    HTREEITEM ItemAtPath(const CStr& path);
    HTREEITEM LastFolderChild(HTREEITEM parent);
    PvQuest* QuestOfItem(HTREEITEM item);
    // The stored information of the selected quest, null when none.
    PvQuestInfo* SelectedQuestInfo();
    // Adds the map with the position the radios choose (the selected map's
    // reading and the map "+" button share it).
    void AddMapWithChosenPosition(PvQuestInfo& info, const CStr& map);
    // Splits a coordinate text; false for a text of another count than three.
    static bool ParseCoordinate(const CStr& text, CVector& out);
    // Makes the two names the page's current files and shows them; Save and
    // Reload work on exactly what the two fields show.
    void ShowFileNames(const CStr& quests, const CStr& infos);
    void EnableFileButtons(bool on);
    // Asks for a file name to save to; false when the file is not to be
    // written (cancelled, empty name or an existing file not to overwrite).
    bool ChooseSaveName(const char* title, CStr& name);
    void DropOn(HTREEITEM dragged, HTREEITEM target);
    // Whether the item or one of its ancestors shows the quest.
    bool IsAncestorItemOf(const Quest* quest, HTREEITEM item);
    int Ask(const char* text, const char* caption, UINT type);

    // Own fields.
    bool m_modified = false;
    int m_questImage = -1;
    int m_folderImage = -1;
    int m_thirdImage = -1;
    HTREEITEM m_dragItem = nullptr;
    CImageList* m_dragImage = nullptr;

    PvQuestInfoManager* m_infos;
    CImageList m_images;
    TreeCtrlFolderTree m_treeView;
    FolderDialogs m_folderUi;
    // Set while the page drops its data: pending edits are not applied then.
    bool m_clearing = false;
    bool m_sizeKnown = false;
    CSize m_size;
    // The current files: set by a load (the names the managers loaded) and
    // by a save (the names written to), emptied by a clear. The managers keep
    // the names of their last load, which a save under new names leaves
    // behind.
    CStr m_questsFile;
    CStr m_infoFile;

    // Controls.
    CTreeCtrl m_tree;
    CButton m_save;
    CKeyUpEdit m_preview;
    CNotifyingEdit m_name;
    CComboBox m_automatic;
    CComboBox m_giveOperator;
    CComboBox m_giveType;
    CComboBox m_precedingQuests;
    CComboBox m_subQuestCondition;
    CComboBox m_checkAll;
    CNotifyingEdit m_onTake;
    CNotifyingEdit m_onComplete;
    CNotifyingEdit m_onFail;
    CNotifyingEdit m_onCanBeGiven;
    CNotifyingEdit m_briefDiz;
    CNotifyingEdit m_fullDiz;
    CNotifyingEdit m_literaryDiz;
    CComboBox m_isMainQuest;
    CNotifyingEdit m_smallImage;
    CNotifyingEdit m_largeImage;
    CNotifyingEdit m_hirerName;
    CButton m_optional;
    CComboBox m_mutexes;
    CButton m_mutexAdd;
    CButton m_mutexRemove;
    CNotifyingEdit m_coordinates;
    CComboBox m_maps;
    CButton m_mapAdd;
    CButton m_mapRemove;
    CButton m_setCoordinates;
    CButton m_reload;
    CEdit m_questsFileName;
    CEdit m_infoFileName;
    CNotifyingEdit m_targetObj;
    CButton m_setTargetObj;
    CButton m_coordinatesRadio;
    CButton m_targetObjRadio;
    CComboBox m_levels;
    CNotifyingEdit m_timeForComplete;
};

// Registers the page's dialog template 145, its tree menu 149 and the tree
// icons 148, 142 and 143.
void RegisterDlgQuestsResources();
