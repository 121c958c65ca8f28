#pragma once
// Editor folders: a tree in which replies and quests are filed. The game never
// sees it; the replies and quests files store each folder as a comment with
// its path ("Root/Town/Bar") before the entries filed in it.
//
// Folders are engine Objects (class "Object") owned by the tree: the root
// "Root" lives as long as the list, the others until they are deleted or the
// list is cleared. Items point at their folder; they are not its children.
// Refusals are logged at level 18 (some are shown in a message box, through
// FolderUi) and answered with null or false; nothing is changed by a refusal.
//
// A folder name never holds "/" or "\" (they separate a path, so the folder
// would split on reload), "--" or a final "-" (they break the XML comment
// that stores it); such names are refused.

#include "core/stringqel.h"

#include <vector>

class Object;

// What the folder operations need from the editor's dialogs; the editor
// implements it with its new-name dialog and message boxes, tests with
// scripted answers.
class FolderUi
{
public:
    enum { NAME_OK = 1, NAME_CANCEL = 2 };
    enum { ICON_ERROR = 0x10 };
    virtual ~FolderUi() {}
    // Shows the new-name dialog; answers NAME_OK or NAME_CANCEL (or anything
    // else) and, for NAME_OK, the entered text.
    virtual int AskName(const CStr& caption, const CStr& defaultName, CStr& entered) = 0;
    virtual void ShowMessage(const CStr& text, const CStr& caption, unsigned icon) = 0;
};

class FolderList
{
public:
    FolderList();
    virtual ~FolderList();
    FolderList(const FolderList&) = delete;
    FolderList& operator=(const FolderList&) = delete;

    // Whether items are filed in the folder at the path, and deleting them.
    virtual bool HasItems(const CStr& path) = 0;
    virtual void DeleteItems(const CStr& path) = 0;

    Object* GetRootFolder() const { return m_rootFolder; }
    static bool IsRootName(const CStr& name);
    void Clear();

    static CStr GetFolderPath(const Object* folder);
    Object* FindFolder(const CStr& path) const;
    Object* AddFolder(const CStr& name, Object* parent);
    Object* AddFolder(const CStr& path);
    bool RenameFolder(Object* folder, const CStr& newName);
    bool DeleteFolder(const CStr& path, bool withItems);
    bool HasChildFolder(const CStr& name, const CStr& parentPath) const;
    static std::vector<CStr> GetPathParts(const Object* folder);
    bool IsAncestor(const CStr& path, const CStr& otherPath) const;
    CStr AskNewFolderName(const CStr& currentName, const CStr& parentPath);

    // Whether a name can be stored as a folder of a path comment.
    static bool IsStorableFolderName(const CStr& name);
    // The pieces of a path split at "/" and "\", empty pieces dropped.
    static std::vector<CStr> SplitPath(const CStr& path);
    // A folder comment's text as the path it selects: "Root" put in front
    // when missing; empty when the text holds no piece.
    static CStr CommentToPath(const CStr& text);

    // The dialogs used by DeleteFolder and AskNewFolderName; null shows
    // nothing (the refusals are still logged).
    void SetUi(FolderUi* ui) { m_ui = ui; }
    FolderUi* GetUi() const { return m_ui; }

    // Checks the folder tree's links and names.
    bool Validate(CStr* why = nullptr) const;

private:
    void ShowDeleteError(const CStr& path, const CStr& error);

    Object* m_rootFolder = nullptr;
    FolderUi* m_ui = nullptr;
};

// The tree control of an editor page, as far as the path functions use it.
// An item is a handle; 0 is none. Folder items carry the item data -666.
typedef long long TreeItem;
const long long FOLDER_ITEM_DATA = -666;

class FolderTree
{
public:
    virtual ~FolderTree() {}
    virtual TreeItem GetRootItem() = 0;
    virtual TreeItem GetParentItem(TreeItem item) = 0;
    virtual TreeItem GetChildItem(TreeItem item) = 0;
    virtual TreeItem GetNextSiblingItem(TreeItem item) = 0;
    virtual CStr GetItemText(TreeItem item) = 0;
    virtual long long GetItemData(TreeItem item) = 0;
    // The item at a point in the tree's client coordinates; 0 for none.
    virtual TreeItem HitTest(int x, int y) = 0;
    // Converts a point from the client coordinates of the tree's parent
    // window into the tree's own; false when there is no parent window.
    virtual bool ParentToTreeClient(int& x, int& y) = 0;
};

CStr GetTreeItemPath(FolderTree* tree, TreeItem item);
CStr GetTreeItemFolderPath(FolderTree* tree, TreeItem item);
TreeItem FindTreeItemByPath(FolderTree* tree, const CStr& path);
TreeItem FindTreeItemForFolder(FolderTree* tree, const Object* folder);
TreeItem HitTestTreeAt(FolderTree* tree, int x, int y);
