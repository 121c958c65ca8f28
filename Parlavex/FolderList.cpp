/*
 * Keeps a tree of named folders under one "Root" object and converts between folder objects,
 * slash-separated paths and items of a tree control. A path is computed from the names on demand
 * and resolved by walking down from the root, so siblings need different names and no name may
 * hold a separator; adding and renaming keep both rules. Deleting works by path as well and
 * removes the items of a folder before the folder itself. Errors go to the log, and the dialogs go
 * through m_ui, which may be null. The functions at the end do the same path walk over the tree
 * control.
 */
#include "FolderList.h"

#include "core/Assert.h"
#include "core/Log.h"
#include "core/clazz.h"

#include <cstring>

namespace {

const char kRootName[] = "Root";

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

}  // namespace

// If the root cannot be created the list still exists without one: FindFolder and AddFolder then
// answer null and Validate reports it.
FolderList::FolderList()
{
    m_rootFolder = g_Kernel->New("Object");
    QEL_ASSERT(m_rootFolder);
    if (m_rootFolder)
        m_rootFolder->SetName(kRootName);
}

FolderList::~FolderList()
{
    delete m_rootFolder;
}

bool FolderList::IsRootName(const CStr& name)
{
    return name == kRootName;
}

// The root object itself stays, so pointers to it remain good while its children go.
void FolderList::Clear()
{
    if (m_rootFolder)
        m_rootFolder->RemoveAllChildren();
}

// "a-b" and "-a" pass; "a--b", "a-", "a/b" and the empty name fail. The dash rules are those of an
// XML comment.
bool FolderList::IsStorableFolderName(const CStr& name)
{
    const char* s = name.c_str();
    if (!*s || strchr(s, '/') || strchr(s, '\\') || strstr(s, "--"))
        return false;
    // The empty name has been refused above; otherwise the index would wrap below zero.
    return s[strlen(s) - 1] != '-';
}

// Takes both kinds of slash and treats a run of them as one, so no part is ever empty: "/a//b\c"
// gives a, b, c.
std::vector<CStr> FolderList::SplitPath(const CStr& path)
{
    std::vector<CStr> parts;
    const char* s = path.c_str();
    int len = path.length();
    for (int i = 0; i < len;)
    {
        while (i < len && IsSeparator(s[i]))
            ++i;
        int begin = i;
        while (i < len && !IsSeparator(s[i]))
            ++i;
        // After a trailing slash both inner loops stop at the end with nothing between them, and
        // no part is added.
        if (i > begin)
            parts.push_back(path.substr(begin, i - begin));
    }
    return parts;
}

// Puts the root in front when the text lacks it: "a\b" becomes "Root/a/b", while "Root/a" stays as
// it is. Text with no parts gives an empty path.
CStr FolderList::CommentToPath(const CStr& text)
{
    std::vector<CStr> parts = SplitPath(text);
    if (parts.empty())
        return CStr();
    CStr path = parts[0] == kRootName ? CStr() : CStr(kRootName);
    for (const CStr& part : parts)
    {
        if (!path.empty())
            path += "/";
        path += part;
    }
    return path;
}

// Climbs from the folder to the top and joins the names in reverse. A folder that is not linked
// under the root gets a path without "Root", which FindFolder does not resolve.
CStr FolderList::GetFolderPath(const Object* folder)
{
    if (!folder)
        return CStr();
    std::vector<const Object*> chain;
    for (const Object* f = folder; f; f = f->GetParent())
        chain.push_back(f);
    CStr path;
    // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0. For
    // the chain b, a, Root it writes "Root/", "a/", "b".
    for (size_t i = chain.size(); i-- > 0;)
    {
        path += chain[i]->GetName();
        if (i)
            path += "/";
    }
    return path;
}

std::vector<CStr> FolderList::GetPathParts(const Object* folder)
{
    if (!folder)
        return std::vector<CStr>();
    return SplitPath(GetFolderPath(folder));
}

// The path must start with "Root"; "a/b" is not found here, although AddFolder accepts it. "Root"
// alone skips the loop and answers the root.
Object* FolderList::FindFolder(const CStr& path) const
{
    if (path.empty())
        return nullptr;
    std::vector<CStr> parts = SplitPath(path);
    if (parts.empty() || parts[0] != kRootName)
        return nullptr;
    Object* folder = m_rootFolder;
    for (size_t i = 1; folder && i < parts.size(); ++i)
        folder = folder->FindChild(parts[i]);
    return folder;
}

Object* FolderList::AddFolder(const CStr& name, Object* parent)
{
    if (name.empty())
    {
        KLOG(LOG_LEVEL_INFO, "FolderList::AddFolder error - cannot add folder with empty name");
        return nullptr;
    }
    if (!parent)
    {
        KLOG(LOG_LEVEL_INFO, CStr("FolderList::AddFolder error - cannot add folder ") + name + " to null parent folder");
        return nullptr;
    }
    // An existing folder counts as success, so adding twice is harmless, but the caller cannot
    // tell a new folder from an old one.
    if (Object* existing = parent->FindChild(name))
        return existing;
    if (!IsStorableFolderName(name))
    {
        KLOG(LOG_LEVEL_INFO, CStr("FolderList::AddFolder error - cannot add folder with name ") + name +
                                 " - a folder name may not hold \"/\", \"\\\" or \"--\" nor end in \"-\"");
        return nullptr;
    }
    Object* folder = g_Kernel->New("Object");
    if (!folder)
    {
        KLOG(LOG_LEVEL_INFO, CStr("FolderList::AddFolder error - cannot instantiate object ") + name);
        return nullptr;
    }
    folder->SetName(name);
    if (!parent->AddChild(folder))
    {
        KLOG(LOG_LEVEL_INFO, CStr("FolderList::AddFolder error - cannot add folder with name ") + name +
                                 " as child to folder " + parent->GetName() + " - undefined error");
        // The parent did not take the folder, so it still belongs to this function and is freed
        // here.
        delete folder;
        return nullptr;
    }
    return folder;
}

// Creates each missing level on the way down. Without a leading "Root" the path is taken from the
// root, so "a/b" makes "Root/a/b". If one level fails the walk stops with null, and the levels
// already made stay.
Object* FolderList::AddFolder(const CStr& path)
{
    if (path.empty())
    {
        KLOG(LOG_LEVEL_INFO, "FolderList::AddFolder error - cannot add folder with empty name");
        return nullptr;
    }
    std::vector<CStr> parts = SplitPath(path);
    if (parts.empty())
        return nullptr;
    size_t first = 1;
    if (parts[0] != kRootName)
    {
        KLOG(LOG_LEVEL_INFO, CStr("FolderList::AddFolder - folder ") + path + " was added to current root " + kRootName);
        first = 0;
    }
    Object* folder = m_rootFolder;
    for (size_t i = first; folder && i < parts.size(); ++i)
        folder = AddFolder(parts[i], folder);
    return folder;
}

bool FolderList::RenameFolder(Object* folder, const CStr& newName)
{
    if (!folder)
    {
        KLOG(LOG_LEVEL_INFO, "FolderList::RenameFolder error - null folder");
        return false;
    }
    if (newName.empty())
    {
        KLOG(LOG_LEVEL_INFO, "FolderList::RenameFolder error - empty new name");
        return false;
    }
    Object* parent = folder->GetParent();
    if (!parent)
    {
        if (folder == m_rootFolder)
            KLOG(LOG_LEVEL_INFO, "FolderList::RenameFolder error - нельзя переименовать главную корневую папку");
        else
            KLOG(LOG_LEVEL_INFO, CStr("FolderList::RenameFolder error - не найдена родительская папка для папки ") +
                                     GetFolderPath(folder));
        return false;
    }
    // The folder itself is among the children searched, so renaming it to its present name is
    // refused too.
    if (parent->FindChild(newName))
    {
        KLOG(LOG_LEVEL_INFO, CStr("FolderList::RenameFolder error - папка ") + GetFolderPath(folder) + " уже существует");
        return false;
    }
    if (!IsStorableFolderName(newName))
    {
        KLOG(LOG_LEVEL_INFO, CStr("FolderList::RenameFolder error - cannot rename folder ") + GetFolderPath(folder) +
                                 " to " + newName + " - a folder name may not hold \"/\", \"\\\" or \"--\" nor end in \"-\"");
        return false;
    }
    // Paths are built from names, so this changes the path of the folder and of everything below
    // it; a path string kept from before no longer finds it.
    folder->SetName(newName);
    return true;
}

void FolderList::ShowDeleteError(const CStr& path, const CStr& error)
{
    KLOG(LOG_LEVEL_INFO, error);
    if (m_ui)
        m_ui->ShowMessage(CStr("Папка ") + path + " не может быть удалена. Ошибка:\n" + error, "Ошибка удаления",
                          FolderUi::ICON_ERROR);
}

// Deletes depth first. Without withItems a folder that has children or items is refused with a log
// line only, no message box; the other refusals are also shown to the user.
bool FolderList::DeleteFolder(const CStr& path, bool withItems)
{
    if (path.empty())
    {
        ShowDeleteError(path, "FolderList::DeleteFolder error - empty folder name");
        return false;
    }
    Object* folder = FindFolder(path);
    // The null test matters when there is no root: a path not found would otherwise equal it and
    // be reported as the root.
    if (folder && folder == m_rootFolder)
    {
        ShowDeleteError(path, "FolderList::DeleteFolder error - cannot delete root folder");
        return false;
    }
    if (!folder)
    {
        ShowDeleteError(path, CStr("FolderList::DeleteFolder error - folder ") + path + " does not exist");
        return false;
    }
    if ((folder->GetFirstChild() || HasItems(path)) && !withItems)
    {
        KLOG(LOG_LEVEL_INFO, CStr("FolderList::DeleteFolder error - cannot delete folder \"") + path +
                                 "\" because of child items");
        return false;
    }
    // Each successful call unlinks the child, so the first child is a new one every time. A
    // failure has to leave the loop, or it would meet the same child for ever; siblings deleted
    // before it stay deleted.
    while (Object* child = folder->GetFirstChild())
        if (!DeleteFolder(GetFolderPath(child), withItems))
            return false;
    // Runs while the folder is still linked, so the path can still be resolved. The parent used
    // next is not null, as the root was refused above.
    DeleteItems(path);
    folder->GetParent()->RemoveChild(folder);
    delete folder;
    return true;
}

bool FolderList::HasChildFolder(const CStr& name, const CStr& parentPath) const
{
    if (name.empty() || parentPath.empty())
        return false;
    Object* parent = FindFolder(parentPath);
    return parent && parent->FindChild(name);
}

// True when the second path is the ancestor of the first: ("Root/a/b", "Root/a") gives true, the
// reverse and two equal paths give false.
bool FolderList::IsAncestor(const CStr& path, const CStr& otherPath) const
{
    Object* folder = FindFolder(path);
    Object* other = FindFolder(otherPath);
    return folder && other && folder != other && folder->IsDescendantOf(other);
}

// Tests the current name before asking: one that is free and storable is returned at once, with no
// dialog. A taken name is asked for again without a message, a malformed one with. Cancel, or
// having no m_ui, returns the current name, even if it is empty or taken, so the caller must not
// assume a usable name.
CStr FolderList::AskNewFolderName(const CStr& currentName, const CStr& parentPath)
{
    CStr working = currentName;
    const CStr caption = currentName.empty() ? "Создание папки" : "Переименование папки";
    for (;;)
    {
        if (!working.empty())
        {
            // With an empty or unknown parent path no name counts as taken; only its form is
            // checked.
            bool taken = !parentPath.empty() && FindFolder(parentPath) && HasChildFolder(working, parentPath);
            if (!taken && IsStorableFolderName(working))
                return working;
            if (!taken && m_ui)
                m_ui->ShowMessage("Ошибка создания папки - имя не может содержать \"/\", \"\\\" или \"--\" и "
                                  "оканчиваться на \"-\"",
                                  "Ошибка", FolderUi::ICON_ERROR);
        }
        else
            working = "...";
        if (!m_ui)
            return currentName;
        CStr entered;
        int answer = m_ui->AskName(caption, working, entered);
        if (answer == FolderUi::NAME_CANCEL)
            return currentName;
        if (answer == FolderUi::NAME_OK)
        {
            working = entered;
            // After this message the loop starts again with an empty name, which turns into the
            // suggestion "...".
            if (working.empty())
                m_ui->ShowMessage("Ошибка создания папки - пустое имя", "Ошибка", FolderUi::ICON_ERROR);
        }
    }
}

bool FolderList::Validate(CStr* why) const
{
    if (!m_rootFolder || m_rootFolder->GetName() != kRootName || m_rootFolder->GetParent())
    {
        if (why)
            *why = "root folder missing or misnamed";
        return false;
    }
    // The links are checked before the walk below, which relies on them to come to an end.
    if (!m_rootFolder->Validate())
    {
        if (why)
            *why = "folder tree links broken";
        return false;
    }
    // Every folder can be found again by its path, so its comment reloads it.
    std::vector<Object*> stack(1, m_rootFolder);
    while (!stack.empty())
    {
        Object* f = stack.back();
        stack.pop_back();
        // This also finds twins: for two siblings of one name the lookup answers just one of them,
        // and the other fails the comparison.
        if (FindFolder(GetFolderPath(f)) != f || (f != m_rootFolder && !IsStorableFolderName(f->GetName())))
        {
            if (why)
                *why = CStr("folder not reachable by its path: ") + GetFolderPath(f);
            return false;
        }
        for (Object* c = f->GetFirstChild(); c; c = c->GetNextSibling())
            stack.push_back(c);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Tree-control path functions

namespace {

// The item that GetRootItem answers is left out of the path. For an item q in folder a under
// "Root" the full path is "Root/a/q", and with foldersOnly it is "Root/a", as q does not carry the
// folder mark.
CStr JoinFromTop(FolderTree* tree, TreeItem item, bool foldersOnly)
{
    std::vector<CStr> texts;
    TreeItem root = tree->GetRootItem();
    for (TreeItem i = item; i && i != root; i = tree->GetParentItem(i))
        if (!foldersOnly || tree->GetItemData(i) == FOLDER_ITEM_DATA)
            texts.push_back(tree->GetItemText(i));
    CStr path;
    for (size_t i = texts.size(); i-- > 0;)
    {
        path += texts[i];
        if (i)
            path += "/";
    }
    return path;
}

}  // namespace

CStr GetTreeItemPath(FolderTree* tree, TreeItem item)
{
    return tree ? JoinFromTop(tree, item, false) : CStr();
}

CStr GetTreeItemFolderPath(FolderTree* tree, TreeItem item)
{
    return tree ? JoinFromTop(tree, item, true) : CStr();
}

// Compares texts level by level and takes the first match, whether folder or not. A path of
// slashes alone has no pieces and gives the root item.
TreeItem FindTreeItemByPath(FolderTree* tree, const CStr& path)
{
    if (!tree || path.empty())
        return 0;
    TreeItem current = tree->GetRootItem();
    for (const CStr& piece : FolderList::SplitPath(path))
    {
        TreeItem child = tree->GetChildItem(current);
        while (child && tree->GetItemText(child) != piece)
            child = tree->GetNextSiblingItem(child);
        if (!child)
            return 0;
        current = child;
    }
    return current;
}

TreeItem FindTreeItemForFolder(FolderTree* tree, const Object* folder)
{
    if (!tree || !folder)
        return 0;
    // Folder paths begin with "Root", so the tree needs an item of that text directly below its
    // root item for the search to succeed.
    return FindTreeItemByPath(tree, FolderList::GetFolderPath(folder));
}

TreeItem HitTestTreeAt(FolderTree* tree, int x, int y)
{
    // The point comes in the parent's coordinates and has to be converted before the hit test; if
    // that fails, no item is hit.
    if (!tree || !tree->ParentToTreeClient(x, y))
        return 0;
    return tree->HitTest(x, y);
}
